/*
 * Owns one SDL window and its GL context, from starting SDL's video to tearing both down. open()
 * has to succeed before the other calls reach SDL; without a window they return early, give zero
 * sizes or just keep a flag. Positions and sizes come in two units, SDL's window units and
 * drawable pixels, and the conversions go through the ratio of window_size() to drawable_size(),
 * read afresh on each call. A frame is clear(), the drawing, then swap().
 */
#include "engine/platform/Window.h"

#include <algorithm>

#include "engine/core/Log.h"

#include <SDL.h>
#include "engine/platform/Gl.h"
#include "engine/platform/Os.h"

#include <cstdlib>

namespace kel {

Window::~Window() { close(); }

namespace {

bool init_video(std::string* why) {
    // Video that is already running is used as it is, without a second init.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    *why = SDL_GetError();
    return false;
}

} // namespace

bool Window::open(const std::string& title, int width, int height, std::string* error) {
    std::string why;
    bool ok = init_video(&why);
    // A driver named in SDL_VIDEODRIVER is the user's choice, so its failure is reported, not
    // replaced by the offscreen one.
    if (!ok && !std::getenv("SDL_VIDEODRIVER")) {
        // No display: a real GL context is still to be had offscreen (EGL).
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        std::string why2;
        ok = init_video(&why2);
        if (ok) log_warning(format("No display (%s); rendering offscreen", why.c_str()));
    }
    if (!ok) {
        // `why` still holds the first attempt's reason, which tells more than the offscreen
        // retry's.
        if (error) *error = "cannot start video: " + why;
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    _offscreen = driver && std::string(driver) == "offscreen";
    // An empty `why` means the first attempt worked and SDL chose offscreen by itself; after a
    // retry the warning above has already been logged.
    if (_offscreen && !std::getenv("SDL_VIDEODRIVER") && why.empty())
        log_warning("No display found; rendering offscreen (no window is shown)");

    // These attributes must come before SDL_CreateWindow, since SDL picks the window's pixel
    // format from them.
    gl::request_context_attributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!_window) {
        if (error) *error = std::string("cannot create a window: ") + SDL_GetError();
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        if (error) *error = std::string("cannot create an ") + gl::context_name() + " context: " + SDL_GetError();
        // Leaves no half-open window behind: is_open() stays false.
        SDL_DestroyWindow(_window);
        _window = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(_window, _context);
    set_vsync(true);
    return true;
}

void Window::close() {
    // The context goes before the window it was made for. Nulling both lets the destructor run
    // after an explicit close().
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    _context = nullptr;
    _window = nullptr;
}

glm::ivec2 Window::drawable_size() const {
    int w = 0, h = 0;
    if (_window) SDL_GL_GetDrawableSize(_window, &w, &h);
    return {w, h};
}

glm::ivec2 Window::window_size() const {
    int w = 0, h = 0;
    if (_window) SDL_GetWindowSize(_window, &w, &h);
    return {w, h};
}

glm::vec2 Window::to_pixels(glm::vec2 p) const {
    glm::ivec2 ws = window_size(), ds = drawable_size();
    // With no window, or one of zero size, the point comes back unchanged. An 800x600 window with
    // a 1600x1200 drawable turns (100, 50) into (200, 100).
    if (ws.x <= 0 || ws.y <= 0) return p;
    return {p.x * float(ds.x) / float(ws.x), p.y * float(ds.y) / float(ws.y)};
}

void Window::set_drawable_size(glm::ivec2 d) {
    if (!_window || _fullscreen) return;
    glm::ivec2 ds = drawable_size(), ws = window_size();
    // Window units per pixel: 800 over 1600 is 0.5, so a wanted width of 1280 pixels sets 640
    // units. An empty drawable counts as 1:1.
    const float sx = ds.x > 0 ? float(ws.x) / float(ds.x) : 1.0f, sy = ds.y > 0 ? float(ws.y) / float(ds.y) : 1.0f;
    SDL_SetWindowSize(_window, std::max(1, int(float(d.x) * sx + 0.5f)), std::max(1, int(float(d.y) * sy + 0.5f)));
}

void Window::set_fullscreen(bool on) {
    if (!_window) {
        _fullscreen = on;
        return;
    }
    // The flag follows only a switch that worked, so is_fullscreen() keeps the old state after a
    // failure.
    if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) _fullscreen = on;
    else log_warning(format("Cannot switch fullscreen: %s", SDL_GetError()));
}

void Window::set_vsync(bool on) {
    if (!_window) return;
    // Adaptive vsync first; plain vsync where the driver has no late swaps.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::set_icon(const unsigned char* rgba, int width, int height) {
    if (!_window || !rgba || width <= 0 || height <= 0) return;
    // The surface borrows the caller's pixels, hence the cast, and expects rows of width * 4 bytes
    // without padding.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log_warning(format("Cannot set the window icon: %s", SDL_GetError()));
        return;
    }
    SDL_SetWindowIcon(_window, surface);  // SDL copies the pixels
    SDL_FreeSurface(surface);
}

void Window::set_mouse_captured(bool on) {
    if (!_window) return;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void Window::warp_mouse(glm::vec2 p) {
    if (!_window) return;
    // Drawable pixels back to window units (they differ on high-DPI screens).
    glm::ivec2 d = drawable_size(), w = window_size();
    float sx = d.x > 0 ? float(w.x) / float(d.x) : 1.0f, sy = d.y > 0 ? float(w.y) / float(d.y) : 1.0f;
    SDL_WarpMouseInWindow(_window, int(p.x * sx + 0.5f), int(p.y * sy + 0.5f));
}

void Window::clear() {
    if (!_window) return;
    glm::ivec2 s = drawable_size();
    // glClear ignores the viewport; this is for the drawing that follows, so that it fills the
    // drawable after a resize.
    glViewport(0, 0, s.x, s.y);
    glClearColor(_clear.r, _clear.g, _clear.b, _clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Window::swap() {
    if (_window) SDL_GL_SwapWindow(_window);
}

float Window::pixels_per_inch() const {
    if (!_window || _offscreen) return 0.0f;
    // Already in drawable pixels, so it is returned without the scaling below.
    if (const float own = Os::platform_pixels_per_inch(); own > 0.0f) return own;
    float diagonal = 0.0f;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(_window), &diagonal, nullptr, nullptr) != 0 || diagonal <= 0.0f)
        return 0.0f;
    // SDL reports the display's dots per inch in window units; the drawable may be denser.
    const glm::ivec2 win = window_size(), px = drawable_size();
    // 96 dots per inch with a 600-unit window and 1200 drawable rows gives 192.
    return win.y > 0 ? diagonal * float(px.y) / float(win.y) : diagonal;
}

} // namespace kel
