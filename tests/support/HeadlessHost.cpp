#include "support/HeadlessHost.h"

#include <cmath>


namespace {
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
    s.share = &h.share;
    return s;
}
}  // namespace

HeadlessHost::HeadlessHost(std::uint64_t seed, bool withGameScreens)
    : audio(Assets::defaultRoot(), &log),
      deployment(DeploymentSettings::load(Assets::defaultRoot() / "config" / DeploymentSettings::kFileName, {}, &log)),
      services(wire(*this)), assets(Assets::defaultRoot(), &decoder, &log), engine(services, assets, seed)
{
    engine.addPoller([this] { web.poll(); });
    engine.addPoller([this] { audio.advance(engine.time().unscaledDeltaTime); });
    if (withGameScreens) registerGameScreens(engine, world);
}

void HeadlessHost::frames(int n)
{
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
}

void HeadlessHost::seconds(double s)
{
    frames(static_cast<int>(std::lround(s / kFrame)));
}

bool HeadlessHost::tap(const std::string& name, std::string* why)
{
    Vec2 where;
    std::string reason = engine.scene().ui().tapTarget(name, where);
    if (!reason.empty()) {
        if (why) *why = reason;
        return false;
    }
    engine.pointerDown(where);
    engine.pointerUp(where);
    frames(1);
    return true;
}
