/*
 * Builds the game on headless drivers and steps it by hand. The constructor picks the social and
 * back-end clients from backendUrl, collects pointers to the drivers in one Services value and
 * builds the engine on it. Pollers let the clients do their work as part of the engine's frames,
 * so a test has to run frames to get their answers. Taps go through the engine's pointer calls and
 * end with a frame.
 */
#include "support/HeadlessHost.h"

#include <cmath>

#include "platform/backend/NullGameBackend.h"
#include "platform/backend/WebGameBackend.h"
#include "platform/social/NullSocialNetwork.h"
#include "platform/social/WebSocialNetwork.h"


namespace {
// Runs while the host is still being built: social and backend must be ready by now, as their raw
// pointers are copied here, and the host keeps ownership.
Services wire(HeadlessHost& h)
{
    Services s;
    s.settings = &h.settings;
    s.log = &h.log;
    s.device = &h.device;
    s.audio = &h.audio;
    s.rooms = &h.rooms;
    s.ads = &h.ads;
    s.web = &h.web;
    s.deployment = &h.deployment;
    s.social = h.social.get();
    s.backend = h.backend.get();
    s.share = &h.share;
    return s;
}
}  // namespace

namespace {
DeploymentSettings deploymentFor(const std::string& backendUrl, Log& log)
{
    auto d = DeploymentSettings::load(Assets::defaultRoot() / "config" / DeploymentSettings::kFileName, {}, &log);
    // One test server plays all three parts, so a single address replaces the loaded ones.
    if (!backendUrl.empty()) d.backendBaseUrl = d.socialBaseUrl = d.socialDialogUrl = backendUrl;
    return d;
}
}  // namespace

HeadlessHost::HeadlessHost(std::uint64_t seed, bool withGameScreens, const std::string& backendUrl)
    : audio(Assets::defaultRoot(), &log), deployment(deploymentFor(backendUrl, log)),
      social(backendUrl.empty()
                 ? std::unique_ptr<SocialNetwork>(std::make_unique<NullSocialNetwork>())
                 : std::make_unique<WebSocialNetwork>(web, device, log,
                                                      WebSocialNetwork::Config{backendUrl, backendUrl,
                                                                               deployment.socialAppId, {}})),
      backend(backendUrl.empty() ? std::unique_ptr<GameBackend>(std::make_unique<NullGameBackend>())
                                 : std::make_unique<WebGameBackend>(web, log, WebGameBackend::Config{backendUrl})),
      services(wire(*this)), assets(Assets::defaultRoot(), &decoder, &log), engine(services, assets, seed)
{
    // The first function does the work and the second tells the engine whether any is outstanding.
    engine.addPoller([this] { web.poll(); }, [this] { return web.pendingCount() > 0; });
    engine.addPoller([this] { social->poll(); }, [this] { return social->hasWork(); });
    engine.addPoller([this] { backend->poll(); }, [this] { return backend->hasWork(); });
    // The recorded sounds move on with every frame's time, however long the frame.
    engine.addPoller([this] { audio.advance(engine.time().unscaledDeltaTime); }, [] { return false; });
    if (withGameScreens) registerGameScreens(engine, world);
}

HeadlessHost::~HeadlessHost()
{
    // End the screens while the world they were built on is still alive.
    engine.shutdown();
}

void HeadlessHost::frames(int n)
{
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
}

void HeadlessHost::seconds(double s)
{
    // Rounds to whole frames: 0.5 s gives 30, while 0.005 s is 0.3 of a frame and runs none.
    frames(static_cast<int>(std::lround(s / kFrame)));
}

bool HeadlessHost::tap(const std::string& name, std::string* why)
{
    Vec2 where;
    std::string reason = engine.scene().ui().tapTarget(name, where);
    // An empty reason means that where now holds the point to tap; why is left untouched in that
    // case.
    if (!reason.empty()) {
        if (why) *why = reason;
        return false;
    }
    engine.pointerDown(where);
    engine.pointerUp(where);
    frames(1);
    return true;
}
