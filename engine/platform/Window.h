// The SDL window with its OpenGL 3.3 core context: size in drawable pixels
// (high-DPI aware), fullscreen switch, vsync, pointer capture, clear colour.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>

struct SDL_Window;

namespace kel {

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Opens the window and makes its GL context current. On failure returns
    /// false with the reason. Falls back to SDL's offscreen driver (EGL) when
    /// there is no display, so screenshots work without an X server.
    bool open(const std::string& title, int width, int height, std::string* error);
    void close();
    bool is_open() const { return _window != nullptr; }
    bool is_offscreen() const { return _offscreen; }

    /// Drawable size in pixels (larger than the window size on high-DPI screens).
    glm::ivec2 drawable_size() const;
    /// Window size in the units SDL reports events in.
    glm::ivec2 window_size() const;
    /// Event coordinates -> drawable pixels.
    glm::vec2 to_pixels(glm::vec2 window_point) const;
    /// Drawable pixels per inch of the display the window is on, when SDL knows it (0 when
    /// not: offscreen, or a driver that does not say).
    float pixels_per_inch() const;

    void set_fullscreen(bool on);
    /// Resizes the window so its drawable is about `drawable` pixels (a windowed window only).
    void set_drawable_size(glm::ivec2 drawable);
    bool is_fullscreen() const { return _fullscreen; }
    void set_vsync(bool on);
    /// The icon the desktop shows for the window: 8-bit RGBA, straight alpha, top row first.
    void set_icon(const unsigned char* rgba, int width, int height);
    void set_mouse_captured(bool on);
    /// Moves the pointer to a point of the drawable (pixels).
    void warp_mouse(glm::vec2 drawable_point);
    void set_clear_color(glm::vec4 c) { _clear = c; }
    glm::vec4 clear_color() const { return _clear; }
    /// Clears the whole drawable with the clear colour.
    void clear();
    void swap();
    SDL_Window* sdl() const { return _window; }

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _fullscreen = false;
    bool _offscreen = false;
    glm::vec4 _clear{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace kel
