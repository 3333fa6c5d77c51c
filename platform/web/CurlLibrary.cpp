/*
 * Opens libcurl with dlopen on the first call of get(), looks up each function by name into a
 * table of pointers and runs curl's global initialisation. One static record holds the table, the
 * success flag and the error text. std::call_once fills it a single time even when threads race
 * for it, and a failure is kept as well, so no later call tries again.
 */
#include "platform/web/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The library's stable name on Linux (the soname of libcurl 7 and 8).
constexpr const char* kLibraryName = "libcurl.so.4";

struct Loaded {
    CurlLibrary api{};
    bool ok = false;
    std::string error;
};

// A null from dlsym counts as missing. error is written only while it is empty, so it names the
// first missing function and not the last.
template <class F>
bool bind(void* lib, const char* name, F& out, std::string& error)
{
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (!out && error.empty()) error = std::string(kLibraryName) + " has no " + name;
    return out != nullptr;
}

Loaded& load()
{
    static Loaded loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_NOW resolves the library's symbols here, so an incomplete installation fails at
        // this point and not in the middle of a request.
        void* lib = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            loaded.error = std::string("cannot load ") + kLibraryName + (why ? std::string(": ") + why : "");
            return;
        }
        CurlLibrary& a = loaded.api;
        std::string& e = loaded.error;
        bool ok = bind(lib, "curl_global_init", a.global_init, e);
        // The lookup stands before "&& ok" so that it still runs after an earlier one has failed.
        ok = bind(lib, "curl_easy_init", a.easy_init, e) && ok;
        ok = bind(lib, "curl_easy_setopt", a.easy_setopt, e) && ok;
        ok = bind(lib, "curl_easy_getinfo", a.easy_getinfo, e) && ok;
        ok = bind(lib, "curl_easy_cleanup", a.easy_cleanup, e) && ok;
        ok = bind(lib, "curl_easy_strerror", a.easy_strerror, e) && ok;
        ok = bind(lib, "curl_multi_init", a.multi_init, e) && ok;
        ok = bind(lib, "curl_multi_add_handle", a.multi_add_handle, e) && ok;
        ok = bind(lib, "curl_multi_remove_handle", a.multi_remove_handle, e) && ok;
        ok = bind(lib, "curl_multi_perform", a.multi_perform, e) && ok;
        ok = bind(lib, "curl_multi_info_read", a.multi_info_read, e) && ok;
        ok = bind(lib, "curl_multi_poll", a.multi_poll, e) && ok;
        ok = bind(lib, "curl_multi_cleanup", a.multi_cleanup, e) && ok;
        ok = bind(lib, "curl_slist_append", a.slist_append, e) && ok;
        ok = bind(lib, "curl_slist_free_all", a.slist_free_all, e) && ok;
        if (!ok) return;  // the library stays loaded; it is never unloaded anyway
        if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            e = std::string(kLibraryName) + " did not start";
            return;
        }
        // Set last: each early return above leaves ok false, and get() then hands out the error
        // text.
        loaded.ok = true;
    });
    return loaded;
}

}  // namespace

const CurlLibrary* CurlLibrary::get(std::string& error)
{
    Loaded& l = load();
    if (!l.ok) {
        error = l.error;
        return nullptr;
    }
    return &l.api;
}
