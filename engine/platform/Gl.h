// The OpenGL entry points the renderers call, and what the current context is: libepoxy's
// loader on the desktop (OpenGL 3.3 core or OpenGL ES 3), WebGL 2 seen as OpenGL ES 3.0 in the
// browser. The renderers include this instead of a loader's header.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
// Desktop-only names the renderers use behind a gl::is_desktop() check.
#ifndef GL_TEXTURE_CUBE_MAP_SEAMLESS
#define GL_TEXTURE_CUBE_MAP_SEAMLESS 0x884F
#endif
// OpenGL ES has only the float form (glDepthRangef); this one is never reached in WebGL.
inline void glDepthRange(double near_value, double far_value) { glDepthRangef(GLfloat(near_value), GLfloat(far_value)); }
#else
#include <epoxy/gl.h>
#endif

namespace kel::gl {

/// Sets SDL's attributes for the context the next window gets: OpenGL 3.3 core on the
/// desktop, OpenGL ES 3.0 (WebGL 2) in the browser.
void request_context_attributes();
/// What the context is called in messages ("OpenGL 3.3 core").
const char* context_name();

/// True for desktop OpenGL, false for OpenGL ES (and WebGL).
bool is_desktop();
/// The context's version times ten (33 for 3.3).
int version();
/// The longest a glClientWaitSync may block, in nanoseconds: seconds on the desktop, none in
/// the browser (WebGL only polls; the page may never block).
unsigned long long longest_client_wait_ns();
/// True when the context offers the extension ("GL_EXT_color_buffer_float").
bool has_extension(const char* name);
/// What rasterises behind the context (GL_RENDERER: "llvmpipe (LLVM 15.0.6, 256 bits)"). In
/// the browser WebGL's own answer is always "WebKit WebGL", so this is the unmasked renderer
/// where the browser tells it (WEBGL_debug_renderer_info), nullptr where it hides it.
const char* renderer_name();

} // namespace kel::gl
