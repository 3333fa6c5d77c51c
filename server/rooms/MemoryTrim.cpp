/*
 * Decides from the count of open connections when freed memory is worth handing back, and does so
 * through malloc_trim where the build has it.
 */
#include "server/rooms/MemoryTrim.h"

#include <algorithm>

#if defined(TAVO_HAVE_MALLOC_TRIM)
#include <malloc.h>
#endif

MemoryTrim::MemoryTrim(Settings settings) : m_settings(settings) {}

bool MemoryTrim::due(std::size_t connections, Clock::time_point now)
{
    if (m_settings.afterDrop == 0) return false;
    m_peak = std::max(m_peak, connections);
    // The line above keeps m_peak at or above connections, so this unsigned subtraction cannot
    // wrap; with afterDrop 256, a peak of 1000 comes due at 744.
    if (m_peak - connections < m_settings.afterDrop) return false;
    if (m_handedBack && now - m_last < m_settings.interval) return false;
    m_peak = connections;
    m_last = now;
    m_handedBack = true;
    return true;
}

MemoryTrim::Result MemoryTrim::handBack()
{
    Result result;
#if defined(TAVO_HAVE_MALLOC_TRIM)
    const Clock::time_point start = Clock::now();
    result.supported = true;
    result.released = malloc_trim(0) != 0;
    result.took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
#endif
    return result;
}
