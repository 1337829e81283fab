/*
 * Opens a hidden SDL window with an OpenGL context in a fixed order: video subsystem, context
 * attributes, window, context, drawable size. The first of the SDL steps to fail leaves its
 * message in _why and returns with _ctx null, which is what ok() reports. The destructor deletes
 * the context before the window it was made for.
 */
#include "GlTestContext.h"

#include <cstdlib>

#include <SDL.h>

namespace kel::test {

GlTestContext::GlTestContext(int width, int height, Api api) {
    // The test environment sets this; running the binary by hand should work the same way.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        _why = std::string("SDL video: ") + SDL_GetError();
        return;
    }
    // SDL keeps these attributes between windows, so an earlier GLES request would otherwise carry
    // over.
    SDL_GL_ResetAttributes();
    if (api == Api::GLES30) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    _win = SDL_CreateWindow("kel gfx test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!_win) {
        _why = std::string("SDL window: ") + SDL_GetError();
        return;
    }
    _ctx = SDL_GL_CreateContext(_win);
    if (!_ctx) {
        _why = std::string("SDL GL context: ") + SDL_GetError();
        return;
    }
    SDL_GL_MakeCurrent(_win, _ctx);
    SDL_GL_GetDrawableSize(_win, &_w, &_h);
}

GlTestContext::~GlTestContext() {
    if (_ctx) SDL_GL_DeleteContext(_ctx);
    if (_win) SDL_DestroyWindow(_win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace kel::test
