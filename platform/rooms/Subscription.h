#pragma once
#include <memory>
#include <utility>

// Keeps a listener or a view attached to the room service while it lives. Destroying or
// resetting it detaches at once, so no callback ever reaches an owner that is gone. The
// service only keeps a weak reference, so a subscription may also outlive the service.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<void> token) : m_token(std::move(token)) {}
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&&) noexcept = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void reset() { m_token.reset(); }
    bool active() const { return static_cast<bool>(m_token); }

private:
    std::shared_ptr<void> m_token;
};
