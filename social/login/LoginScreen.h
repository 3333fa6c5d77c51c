#pragma once

class FacebookAndPlayFabManager;
class Scene;

// Lays out the login screen "LoginScene": title, guest and social login buttons, the
// logging-in indicator and the no-connection popup.
void buildLoginScene(Scene& scene, FacebookAndPlayFabManager& social);
