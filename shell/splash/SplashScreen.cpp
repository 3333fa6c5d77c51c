/*
 * Lays out the splash picture, logo, title and loading bar, then adds two components: one fills
 * the bar and the other loads the next scene. They share no state and keep their own time.
 */
#include "shell/splash/SplashScreen.h"

#include "platform/engine/Engine.h"
#include "common/SoundManager.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/splash/HR_Splash.h"
#include "shell/splash/SplashProgress.h"

void buildSplash(Scene& scene)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();

    auto& bg = root.add<Image>("Background", assets.picture("splash/background"));
    bg.stretch = true;

    auto& logo = root.add<Image>("Logo", assets.picture("splash/logo"));
    logo.position = {0, -200};
    logo.preserveAspect = true;

    auto& title = root.add<Text>("Title", "Tavo", 84);
    title.size = {640, 110};
    title.position = {0, 150};
    title.style.bold = true;
    title.style.shadow = true;

    // A bar that fills over the splash time, so the wait reads as loading.
    auto& track = root.add<Image>("LoadingTrack", assets.picture("ui/white"));
    track.size = {420, 18};
    track.position = {0, 480};
    track.tint = Color::rgb(0xffffff, 70);
    auto& bar = root.add<Image>("LoadingBar", assets.picture("ui/white"));
    // Size and position are taken from the track, so the fill lies exactly over it and follows
    // changes made there.
    bar.size = track.size;
    bar.position = track.position;
    bar.tint = Color::rgb(0xffd35c);
    bar.setFillAmount(0);
    // Repeats the 5 seconds waited in HR_Splash::OnTimeFinish(). Change both together, or the bar
    // fills early or is cut off.
    scene.add<SplashProgress>(bar, 5.0f);

    scene.add<HR_Splash>();
}
