#include "engine/platform/Gl.h"

#include <SDL.h>
#include <emscripten/html5.h>

#include <cstring>

namespace kel::gl {

void request_context_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}

const char* context_name() { return "WebGL 2 (OpenGL ES 3.0)"; }

bool is_desktop() { return false; }
int version() { return 30; }  // WebGL 2 is OpenGL ES 3.0

unsigned long long longest_client_wait_ns() { return 0; }

bool has_extension(const char* name) {
    // Emscripten lists WebGL's extensions with the "GL_" prefix of their GLES names, and
    // enables the ones it knows when the context is made.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (ext && std::strcmp(ext, name) == 0) return true;
    }
    return false;
}

const char* renderer_name() {
    // Emscripten leaves the debug extensions off; the renderer query needs this one on.
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_get_current_context();
    if (!ctx || !emscripten_webgl_enable_extension(ctx, "WEBGL_debug_renderer_info")) return nullptr;
    constexpr GLenum UNMASKED_RENDERER_WEBGL = 0x9246;
    const char* name = reinterpret_cast<const char*>(glGetString(UNMASKED_RENDERER_WEBGL));
    glGetError();  // an empty answer records an error the next frame's checks would blame on themselves
    return name && *name ? name : nullptr;
}

} // namespace kel::gl
