/*
 * Fetches the promotion in two steps: a short text whose first field is the picture's address,
 * then that picture. Each step is a coroutine that sends a request and waits until the callback
 * has stored the answer. A failure is logged and ends the chain with mImg still unset, which
 * OnExitClick takes as the sign to open the fallback store page.
 */
#include "shell/exit/ReadTextExit.h"

#include "platform/Services.h"
#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/device/UrlPolicy.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Text.h"
#include "platform/web/WebClient.h"
#include "common/Constant.h"

// Empty fields are kept and the result has at least one entry: "a&b" gives a and b, "a&" gives a
// and an empty field, and text without & comes back whole. fetchPromotion relies on this when it
// takes front().
std::vector<std::string> ReadTextExit::split(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find('&', from);
        fields.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return fields;
        from = at + 1;
    }
}

void ReadTextExit::start()
{
    startSequence(fetchPromotion());
}

void ReadTextExit::onDestroy()
{
    // Either step may still be waiting for its answer when the screen goes.
    m_textRequest.cancel();
    m_pictureRequest.cancel();
}

Sequence ReadTextExit::fetchPromotion()
{
    WebRequestOptions options;
    options.maxBodyBytes = kMaxTextBytes;
    // Cleared before the request, since an answer left from an earlier run would end the wait at
    // once.
    m_textAnswer.reset();
    m_textRequest = services().web->get(m_constant.EXIT_URL, lifetime(),
                                        guard([this](const WebResponse& r) { m_textAnswer = r; }), options);
    co_await waitUntilDelivered([this] { return m_textAnswer.has_value(); });

    WebResponse answer = std::move(*m_textAnswer);
    m_textAnswer.reset();
    if (!answer.ok()) {
        services().log->error("Error .. " + answer.error);
        co_return;
    }
    splitString = split(answer.text());
    startSequence(LoadImageFromURL(splitString->front()));
}

// url is taken by value because the log lines after the wait still need it, when a reference into
// splitString might no longer hold.
Sequence ReadTextExit::LoadImageFromURL(std::string url)
{
    m_pictureAnswer.reset();
    m_pictureRequest =
        services().web->get(url, lifetime(), guard([this](const WebResponse& r) { m_pictureAnswer = r; }));
    co_await waitUntilDelivered([this] { return m_pictureAnswer.has_value(); });

    WebResponse answer = std::move(*m_pictureAnswer);
    m_pictureAnswer.reset();
    // The screen keeps its own picture whenever this one cannot be shown.
    if (!answer.ok()) {
        services().log->error("Error .. no promotion picture: " + answer.error);
        co_return;
    }
    std::string why;
    PicturePtr picture = engine().assets().decode(answer.body, urlForLog(url), why);
    if (!picture) {
        services().log->error("Error .. the promotion picture from " + urlForLog(url) + " cannot be shown: " + why);
        co_return;
    }
    mImg = picture;
    services().log->info("ReadTextExit: promotion picture " + std::to_string(picture->width) + "x" +
                         std::to_string(picture->height) + " from " + urlForLog(url));
}

void ReadTextExit::OnExitClick()
{
    // The picture decides, not the text: when the text arrived but its picture failed, a tap opens
    // the fallback page and not the target of a promotion that was never shown.
    if (!mImg) {
        open(m_constant.OFFLINE_EXIT_URL, "the promoted store page");
        return;
    }
    if (!splitString || splitString->size() < 2) {
        services().log->error("ReadTextExit: the promotion text names no target after its picture; nothing to open");
        if (mMessage) mMessage->text = "This promotion has nothing to open.";
        return;
    }
    open((*splitString)[1], "the promotion target");
}

void ReadTextExit::open(const std::string& url, const std::string& what)
{
    if (!isOpenableUrl(url)) {
        services().log->error("ReadTextExit: " + what + " '" + urlForLog(url) +
                              "' is not an http or https address; nothing opened");
        if (mMessage) mMessage->text = "This promotion has nothing to open.";
        return;
    }
    if (!services().device->openUrl(url) && mMessage) mMessage->text = "The page could not be opened.";
}
