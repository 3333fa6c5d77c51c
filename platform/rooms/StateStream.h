#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "protocol/StreamValue.h"

// One update of a networked object's state stream. On the owner's copy the object writes its
// values in order; on every other copy it reads them back in the same order. A read of the
// wrong type or past the end returns false, leaves the target alone and does not advance.
class StateStream {
public:
    static StateStream forWriting() { return StateStream(true, {}); }
    static StateStream forReading(std::vector<StreamValue> values) { return StateStream(false, std::move(values)); }

    bool isWriting() const { return m_writing; }
    bool isReading() const { return !m_writing; }

    void write(std::int32_t v) { push<std::int32_t>(v); }
    void write(float v) { push<float>(v); }
    void write(std::string v) { push<std::string>(std::move(v)); }
    void write(const char* v) { push<std::string>(v); }

    bool read(std::int32_t& out) { return take(out); }
    bool read(float& out) { return take(out); }
    bool read(std::string& out) { return take(out); }

    // Values not read yet (reading) or written so far (writing).
    std::size_t remaining() const { return m_values.size() - m_next; }
    const std::vector<StreamValue>& values() const { return m_values; }
    std::vector<StreamValue> takeValues() { return std::move(m_values); }

private:
    StateStream(bool writing, std::vector<StreamValue> values) : m_writing(writing), m_values(std::move(values)) {}

    // Built in place: a temporary variant holding a string trips a false warning in GCC 12.
    template <class T, class Arg>
    void push(Arg&& v)
    {
        if (m_writing) m_values.emplace_back(std::in_place_type<T>, std::forward<Arg>(v));
    }

    template <class T>
    bool take(T& out)
    {
        if (m_writing || m_next >= m_values.size()) return false;
        const T* v = std::get_if<T>(&m_values[m_next]);
        if (!v) return false;
        out = *v;
        ++m_next;
        return true;
    }

    bool m_writing;
    std::vector<StreamValue> m_values;
    std::size_t m_next = 0;
};
