// A hidden SDL window with a current OpenGL context, for the tests that really draw.
// Under SDL_VIDEODRIVER=offscreen it is an EGL pbuffer on Mesa's software rasteriser.
#pragma once

#include <cstdlib>
#include <string>

#include <SDL.h>

namespace kel::test {

// Test ctx or ok() after construction: a failure at any stage returns early with ctx null and why
// holding the stage and SDL's error. Copying is disabled because the object owns the window and
// the context.
class GlWindow {
public:
    enum class Api { GL33_CORE, GLES30 };
    GlWindow(int w, int h, Api api = Api::GL33_CORE) {
        // The last argument 0 means no overwrite, so a driver already set in the environment wins.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        // GL attributes are global to SDL and are read when the window and context are created, so
        // leftovers from an earlier window are cleared and the new values set before either
        // exists.
        SDL_GL_ResetAttributes();
        const bool es = api == Api::GLES30;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        win = SDL_CreateWindow("render test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!win) {
            why = std::string("SDL window: ") + SDL_GetError();
            return;
        }
        ctx = SDL_GL_CreateContext(win);
        if (!ctx) {
            why = std::string("SDL GL context: ") + SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(win, ctx);
    }
    ~GlWindow() {
        // The context was made for this window, so it is deleted first.
        if (ctx) SDL_GL_DeleteContext(ctx);
        if (win) SDL_DestroyWindow(win);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool ok() const { return ctx != nullptr; }
    SDL_Window* win = nullptr;
    SDL_GLContext ctx = nullptr;
    std::string why;
};

} // namespace kel::test
