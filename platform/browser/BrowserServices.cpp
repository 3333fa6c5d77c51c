/*
 * Connects the game's log, settings, device, sharing and sound to the browser through small
 * JavaScript functions, which the C++ classes below them call. Settings are loaded from storage
 * once, when the store is built; reads are then answered from memory, while writes change memory
 * first and storage after it. Sound goes through the page's TavoWeb object, where a source is
 * known by a numeric id. The store, device and share sheet hold a reference to the log, so the log
 * must outlive them.
 */
#include "platform/browser/BrowserServices.h"

#include <emscripten.h>

#include <charconv>
#include <cstdlib>

#include "platform/device/UrlPolicy.h"

// clang-format off
EM_JS(void, tavo_js_log, (int error, const char* line), {
    if (error) console.error(UTF8ToString(line)); else console.info(UTF8ToString(line));
});
// Tries a real write, because localStorage can exist and still throw on use when storage is
// switched off or full.
EM_JS(int, tavo_js_storage_ok, (), {
    try { var k = '__tavo_probe'; localStorage.setItem(k, '1'); localStorage.removeItem(k); return 1; }
    catch (e) { return 0; }
});
// Every entry under the prefix, as "key\0value\0" pairs in one buffer the caller frees.
EM_JS(char*, tavo_js_storage_all, (const char* prefix), {
    var p = UTF8ToString(prefix), out = "";
    try {
        // localStorage is shared by the whole origin, so entries of other spaces turn up here too
        // and are passed over by the prefix test.
        for (var i = 0; i < localStorage.length; ++i) {
            var k = localStorage.key(i);
            if (k && k.indexOf(p) === 0) out += k.substring(p.length) + '\u0000' + localStorage.getItem(k) + '\u0000';
        }
    } catch (e) {}
    var n = lengthBytesUTF8(out) + 1, buf = _malloc(n);
    stringToUTF8(out, buf, n);
    // stringToUTF8 stops at the first NUL of a JS string; write the separators by hand.
    var at = buf;
    for (var j = 0; j < out.length;) {
        var next = out.indexOf('\u0000', j);
        var part = out.substring(j, next);
        // The position moves by UTF-8 bytes, not by JavaScript characters: "é" has length 1 but
        // takes 2 bytes, and counting characters would make the next part overwrite its end.
        var len = lengthBytesUTF8(part);
        stringToUTF8(part, at, len + 1);
        at += len;
        HEAPU8[at++] = 0;
        j = next + 1;
    }
    HEAPU8[at] = 0;
    HEAPU8[at + 1] = 0;
    return buf;
});
EM_JS(int, tavo_js_storage_set, (const char* key, const char* value), {
    try { localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); return 1; }
    catch (e) { console.error('tavo: the browser refused to keep a setting: ' + e); return 0; }
});
EM_JS(void, tavo_js_storage_remove, (const char* key), {
    try { localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});
// Only an explicit false counts as offline; a browser that doesn't report the state is taken to be
// online.
EM_JS(int, tavo_js_online, (), { return navigator.onLine === false ? 0 : 1; });
EM_JS(int, tavo_js_open, (const char* url), {
    var w = window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
});
// 1: the browser's own share sheet; 2: copied to the clipboard; 0: neither could.
// The copy is the synchronous one, whose answer is known at once (browsers allow it in
// answer to a touch, on http pages too). The asynchronous clipboard answers only later: a
// refusal would come after the game had said "copied", so it is only a last try, and the
// game says the copy failed unless it is known to have worked.
EM_JS(int, tavo_js_share, (const char* subject, const char* text), {
    var t = UTF8ToString(text), s = UTF8ToString(subject);
    if (navigator.share) {
        var data = { text: t };
        if (s) data.title = s;
        // The promise settles after this function has returned 1, so a cancelled or failed share
        // shows up only in the console and the game is not told.
        navigator.share(data).catch(function (e) { console.info('share: ' + e); });
        return 1;
    }
    var a = document.createElement('textarea');
    a.value = t;
    a.readOnly = true;
    a.style.cssText = 'position:fixed;left:-1000px;top:0;font-size:16px';
    document.body.appendChild(a);
    a.select();
    var ok = false;
    try { ok = document.execCommand('copy'); } catch (e) {}
    a.remove();
    if (TavoWeb.textInput && TavoWeb.textInputOn) TavoWeb.textInput.focus({ preventScroll: true });
    if (ok) return 2;
    if (navigator.clipboard && window.isSecureContext) {
        navigator.clipboard.writeText(t).then(function () { console.info('share: the clipboard took the invitation after all'); },
                                              function (e) { console.info('share: the clipboard refused the text too: ' + e); });
    }
    return 0;
});
// The ids come from the same counter as the fetch ids, so no number is used for both. A double
// holds whole numbers exactly up to 2^53.
EM_JS(double, tavo_js_audio_source, (), { return TavoWeb.nextId++; });
EM_JS(void, tavo_js_audio_play, (double id, const char* clip, int loop, double pitch), {
    TavoWeb.play(id, UTF8ToString(clip), loop, pitch);
});
EM_JS(void, tavo_js_audio_stop, (double id), { TavoWeb.stop(id); });
EM_JS(void, tavo_js_audio_pitch, (double id, double pitch), { TavoWeb.setPitch(id, pitch); });
EM_JS(int, tavo_js_audio_playing, (double id), { return TavoWeb.isPlaying(id) ? 1 : 0; });
// clang-format on

void BrowserLog::info(const std::string& line) { tavo_js_log(0, line.c_str()); }
void BrowserLog::error(const std::string& line) { tavo_js_log(1, line.c_str()); }

namespace {

// Values are kept as "i:123" or "s:text".
bool decodeValue(const std::string& raw, SettingValue& out)
{
    // "s:" alone is valid and gives an empty string, so two characters are enough here.
    if (raw.size() < 2 || raw[1] != ':') return false;
    if (raw[0] == 's') {
        out = raw.substr(2);
        return true;
    }
    if (raw[0] == 'i') {
        int v = 0;
        auto [p, ec] = std::from_chars(raw.data() + 2, raw.data() + raw.size(), v);
        // The number must fill the rest of the text: "i:12x" stops at the x and is rejected, "i:"
        // has no digits, and "i:3000000000" doesn't fit an int.
        if (ec != std::errc() || p != raw.data() + raw.size()) return false;
        out = v;
        return true;
    }
    return false;
}

}  // namespace

// An empty space becomes "tavo/default/". The closing slash keeps a space "a" from also loading
// the entries of a space "ab".
BrowserSettingsStore::BrowserSettingsStore(std::string space, Log& log)
    : m_prefix("tavo/" + (space.empty() ? std::string("default") : space) + "/"), m_log(log)
{
    // Decided once for the life of the store; when false, store() and deleteKey() leave
    // localStorage alone.
    m_persistent = tavo_js_storage_ok() != 0;
    if (!m_persistent) {
        m_log.error("Settings: this browser keeps no local storage for the page; settings last until it closes");
        return;
    }
    char* all = tavo_js_storage_all(m_prefix.c_str());
    // Steps through key and value in turn until an empty key. With "volume\0i:5\0\0", p moves 7
    // bytes past the key, 4 past the value, and then stands on the closing zero.
    for (const char* p = all; p && *p;) {
        std::string key = p;
        p += key.size() + 1;
        std::string raw = p;
        p += raw.size() + 1;
        SettingValue v;
        // An unreadable value is left in storage but not in the map, so the key counts as missing
        // until it is set again.
        if (decodeValue(raw, v)) m_values[key] = std::move(v);
        else m_log.error("Settings: skipped the unreadable stored value of '" + key + "'");
    }
    std::free(all);
}

int BrowserSettingsStore::getInt(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return 0;
    // A value stored as a string reads as 0 here, the same as a missing key; hasKey() tells a
    // missing key from a stored 0.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

std::string BrowserSettingsStore::getString(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return {};
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

bool BrowserSettingsStore::hasKey(const std::string& key) const { return m_values.count(key) > 0; }

void BrowserSettingsStore::store(const std::string& key, const std::string& encoded)
{
    // A refused write is only logged. The map already has the new value, so the game goes on with
    // it during this visit.
    if (m_persistent && !tavo_js_storage_set((m_prefix + key).c_str(), encoded.c_str()))
        m_log.error("Settings: '" + key + "' is kept only until the page closes");
}

void BrowserSettingsStore::setInt(const std::string& key, int value)
{
    m_values[key] = value;
    store(key, "i:" + std::to_string(value));
}

void BrowserSettingsStore::setString(const std::string& key, const std::string& value)
{
    m_values[key] = value;
    store(key, "s:" + value);
}

void BrowserSettingsStore::deleteKey(const std::string& key)
{
    m_values.erase(key);
    if (m_persistent) tavo_js_storage_remove((m_prefix + key).c_str());
}

bool BrowserDevice::isInternetReachable() const { return tavo_js_online() != 0; }

bool BrowserDevice::openUrl(const std::string& url)
{
    // Checked before the browser sees the address, so other schemes never reach window.open. Both
    // log lines use urlForLog() rather than the raw address.
    if (!isOpenableUrl(url)) {
        m_log.error("Device: refused to open '" + urlForLog(url) + "': only http and https addresses are opened");
        return false;
    }
    tavo_js_open(url.c_str());
    m_log.info("Device: opened " + urlForLog(url));
    return true;
}

ShareResult BrowserShareSheet::share(const ShareText& content)
{
    // The first value of the result says whether sharing worked. The share sheet case carries no
    // message, while a copy needs one because the player would otherwise see nothing happen.
    switch (tavo_js_share(content.subject.c_str(), content.text.c_str())) {
    case 1: m_log.info("share: handed to the browser's share sheet"); return {true, ""};
    case 2: m_log.info("share: invitation copied to the clipboard"); return {true, "Invitation copied - paste it to your friend"};
    default: m_log.error("share: the browser can neither share nor copy"); return {false, "Could not copy the invitation"};
    }
}

namespace {

// One sound source: clip, loop and pitch are kept here and handed over by play(), and the id ties
// the object to its sound in TavoWeb. Destroying the source stops its sound.
class BrowserAudioSource : public AudioSource {
public:
    BrowserAudioSource() : m_id(tavo_js_audio_source()) {}
    ~BrowserAudioSource() override { tavo_js_audio_stop(m_id); }
    void setClip(const std::string& clip) override { m_clip = clip; }
    const std::string& clip() const override { return m_clip; }
    void play() override
    {
        // Clip names must be relative paths that stay inside the assets; an empty name, one
        // containing ".." or one starting with a slash plays nothing and logs nothing.
        if (m_clip.empty() || m_clip.find("..") != std::string::npos || m_clip.front() == '/') return;
        tavo_js_audio_play(m_id, m_clip.c_str(), m_loop ? 1 : 0, m_pitch);
    }
    void stop() override { tavo_js_audio_stop(m_id); }
    // Only remembered, so a change takes effect at the next play(), unlike setPitch(), which
    // passes the new value on at once.
    void setLoop(bool loop) override { m_loop = loop; }
    bool loop() const override { return m_loop; }
    void setPitch(float pitch) override
    {
        // Keeps the pitch at 0.05 or above: 0 and negative values become 0.05, and so does NaN,
        // because its comparison is false.
        m_pitch = pitch > 0.05f ? pitch : 0.05f;
        tavo_js_audio_pitch(m_id, m_pitch);
    }
    float pitch() const override { return m_pitch; }
    bool isPlaying() const override { return tavo_js_audio_playing(m_id) != 0; }

private:
    double m_id;
    std::string m_clip;
    bool m_loop = false;
    float m_pitch = 1;
};

}  // namespace

std::unique_ptr<AudioSource> BrowserAudioPlayer::createSource() { return std::make_unique<BrowserAudioSource>(); }
