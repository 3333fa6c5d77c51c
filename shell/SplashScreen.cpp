/*
 * Builds the splash screen as a still layout: a stretched background, the logo above the centre,
 * the title and tagline below it. Behaviour is left to the HR_Splash component added at the end.
 */
#include "shell/SplashScreen.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/HR_Splash.h"

void buildSplash(Scene& scene)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();

    auto& bg = root.add<Image>("Background", assets.picture("splash/background"));
    bg.stretch = true;

    auto& logo = root.add<Image>("Logo", assets.picture("splash/logo"));
    logo.position = {0, -170};
    logo.preserveAspect = true;

    auto& title = root.add<Text>("Title", "Tavo", 96);
    title.size = {640, 120};
    title.position = {0, 170};
    title.style.bold = true;
    title.style.shadow = true;

    auto& tagline = root.add<Text>("Tagline", "Dots and Boxes", 44);
    // Centred at 260 and 60 high, it starts at 230, just where the title's box (170 plus half of
    // 120) ends.
    tagline.size = {640, 60};
    tagline.position = {0, 260};
    tagline.style.colour = Color::rgb(0xffe9a8);
    tagline.style.shadow = true;

    scene.add<HR_Splash>();
}
