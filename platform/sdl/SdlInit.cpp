#include <SDL.h>

// Placeholder translation unit until the desktop back-ends land.
int tavoSdlLinked() { return SDL_MAJOR_VERSION; }
