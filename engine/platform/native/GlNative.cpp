/*
 * Answers the renderers' questions about the desktop context, mostly through libepoxy. Apart from
 * the attributes, the name and the wait limit, the answers need a current context.
 */
#include "engine/platform/Gl.h"

#include <SDL.h>

namespace kel::gl {

void request_context_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
}

const char* context_name() { return "OpenGL 3.3 core"; }

bool is_desktop() { return epoxy_is_desktop_gl(); }
int version() { return epoxy_gl_version(); }
// Five seconds, in nanoseconds.
unsigned long long longest_client_wait_ns() { return 5'000'000'000ull; }

bool has_extension(const char* name) { return epoxy_has_gl_extension(name); }

const char* renderer_name() { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }

} // namespace kel::gl
