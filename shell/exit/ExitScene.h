#pragma once

class Scene;
struct Constant;

// Builds "ExitScene": a goodbye, the web promotion (control "Promotion") and the controls
// "RateUs", "Quit" and "Back".
void buildExitScene(Scene& scene, const Constant& constant);
