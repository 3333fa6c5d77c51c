/*
 * Sorts each address given to openUrl() into the opened or refused list by isOpenableUrl();
 * without a log, NullLog stands in, so no call checks for null.
 */
#include "platform/headless/HeadlessDevice.h"

#include "platform/device/Log.h"
#include "platform/device/NullLog.h"
#include "platform/device/UrlPolicy.h"

HeadlessDevice::HeadlessDevice(Log* log) : m_log(log ? log : &NullLog::instance()) {}

bool HeadlessDevice::openUrl(const std::string& url)
{
    if (!isOpenableUrl(url)) {
        m_log->error("Device: refused to open an address that is not a plain http or https one: " + urlForLog(url));
        m_refusedUrls.push_back(url);
        return false;
    }
    m_log->info("Device: opening " + urlForLog(url));
    m_openedUrls.push_back(url);
    return true;
}
