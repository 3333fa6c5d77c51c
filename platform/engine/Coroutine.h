#pragma once
// The coroutine library under the name tavo::co: the standard <coroutine>, or, with a
// standard library that still keeps it experimental (the browser build's), that one.
#if __has_include(<coroutine>)
#include <coroutine>
namespace tavo::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace tavo::co
#else
#include <experimental/coroutine>
namespace tavo::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace tavo::co
#endif
