#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebResponse.h"

struct Constant;
class Text;

// Fetches the exit screen's promotion: a short text that names a picture and a click
// target, then the picture itself. A click on the promotion opens the target, or the
// promoted store page while no picture has arrived.
class ReadTextExit : public Component {
public:
    explicit ReadTextExit(const Constant& constant) : m_constant(constant) {}

    // A promotion text is two addresses; anything much longer is not one of ours.
    static constexpr std::size_t kMaxTextBytes = 16 * 1024;

    // The promotion picture; none until it has arrived and decoded.
    PicturePtr mImg;
    // The line that says when the promotion could not be opened; none: the log only.
    Text* mMessage = nullptr;
    // The fields of the promotion text; none until the text has arrived.
    std::optional<std::vector<std::string>> splitString;

    // When the screen starts: begins fetching the promotion.
    void start() override;
    // When the screen ends: fetches still running are cancelled.
    void onDestroy() override;

    // Fetches the text at the promotion address of Constant, then the picture its first field names.
    Sequence fetchPromotion();
    // Fetches and decodes the promotion picture into mImg.
    Sequence LoadImageFromURL(std::string url);
    // Called by AddScript every frame: the picture, or none yet.
    PicturePtr LoadImage() const { return mImg; }
    // The promotion control.
    void OnExitClick();

    // The promotion text cut at every "&", fields exactly as they stand.
    static std::vector<std::string> split(const std::string& text);

private:
    void open(const std::string& url, const std::string& what);

    const Constant& m_constant;
    WebRequest m_textRequest;
    WebRequest m_pictureRequest;
    std::optional<WebResponse> m_textAnswer;
    std::optional<WebResponse> m_pictureAnswer;
};
