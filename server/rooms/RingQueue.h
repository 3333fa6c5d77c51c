#pragma once
#include <cstddef>
#include <utility>
#include <vector>

// A queue in one block that wraps around: pushing at the back and popping at the front
// allocate nothing once the block is as large as the queue has been (it doubles when full).
// An object's kept stream updates live in one: every update passes through it.
template <class T>
class RingQueue {
public:
    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    const T& operator[](std::size_t i) const { return m_slots[(m_head + i) % m_slots.size()]; }
    const T& front() const { return m_slots[m_head]; }
    const T& back() const { return (*this)[m_size - 1]; }

    void push_back(T value)
    {
        if (m_size == m_slots.size()) grow();
        m_slots[(m_head + m_size) % m_slots.size()] = std::move(value);
        ++m_size;
    }
    void pop_front()
    {
        m_slots[m_head] = T{};  // lets go of what the slot held
        m_head = (m_head + 1) % m_slots.size();
        --m_size;
    }

private:
    void grow()
    {
        std::vector<T> slots(m_slots.empty() ? 8 : 2 * m_slots.size());
        for (std::size_t i = 0; i < m_size; ++i) slots[i] = std::move(m_slots[(m_head + i) % m_slots.size()]);
        m_slots = std::move(slots);
        m_head = 0;
    }

    std::vector<T> m_slots;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};
