#pragma once

class Scene;

// Lays out the splash screen: background, logo and title, with its component.
void buildSplash(Scene& scene);
