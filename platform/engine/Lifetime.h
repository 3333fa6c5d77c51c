#pragma once
#include <memory>
#include <utility>

// A token that dies with its owner. Callbacks made through guard() do nothing once the
// owner is gone, so an answer that arrives late never reaches freed memory.
class Lifetime {
public:
    Lifetime() : m_token(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    std::weak_ptr<void> watch() const { return m_token; }

    template <class F>
    auto guard(F f) const
    {
        return [w = std::weak_ptr<void>(m_token), f = std::move(f)](auto&&... args) mutable {
            if (w.expired()) return;
            f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<char> m_token;
};
