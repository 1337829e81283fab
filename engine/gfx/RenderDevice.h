// The render device: takes a frame's canvas and puts it on the screen. The GL device draws
// into the current OpenGL 3.3 core / GLES 3.0 context; the null device (--headless) takes the
// same calls and rasterises nothing.
//
// A frame:   device.begin_frame(clear);  device.draw(canvas);  device.end_frame();
// and then the platform swaps the window. The device does not know how its context was made;
// it is told the drawable size (pixels) and maps the canvas viewport onto it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/Image.h"
#include "engine/gfx/Shader.h"

namespace kel {

struct FrameStats {
    size_t draw_calls = 0; // commands submitted
    size_t vertices = 0;
    size_t triangles = 0;
    size_t skipped = 0;    // commands dropped because their shader is missing or failed
};

class RenderDevice {
public:
    /// GL device on the calling thread's current context. nullptr, with one error logged, when
    /// there is no usable context (no context, or older than GL 3.3 / GLES 3.0).
    static std::unique_ptr<RenderDevice> create_gl(glm::ivec2 drawable_size);
    /// Device that accepts every call and draws nothing (headless runs, tests).
    static std::unique_ptr<RenderDevice> create_null(glm::ivec2 drawable_size);

    virtual ~RenderDevice() = default;
    virtual bool is_null() const = 0;
    /// "null", or the GL version and renderer strings ("<version> / " + UNKNOWN_RENDERER where
    /// the context does not say what rasterises, as a browser may hide it).
    virtual std::string description() const = 0;
    static constexpr const char* UNKNOWN_RENDERER = "unknown renderer";

    /// The window's drawable size in pixels (call on every resize).
    void set_drawable_size(glm::ivec2 size) { _drawable = size; }
    glm::ivec2 drawable_size() const { return _drawable; }

    /// Starts a frame: clears the whole drawable to `clear`.
    virtual void begin_frame(Color clear) = 0;
    /// Draws the canvas's layers in depth order; the canvas viewport fills the drawable.
    virtual void draw(const Canvas& canvas) = 0;
    /// Finishes the frame's GPU work submission (does not swap). The GPU may still be drawing
    /// it; the next begin_frame waits while two earlier frames are still being drawn, so the
    /// program never runs more than two frames ahead of the picture.
    virtual void end_frame() = 0;
    /// Waits until everything submitted so far has been drawn (benchmarks, read-backs).
    virtual void finish() {}

    /// Compiles and links now rather than on first use. False when the program cannot be used
    /// (missing file, or compile/link failure: one error naming the file and the compiler's
    /// message). The null device can only check that the source exists.
    virtual bool prepare(const ShaderProgram& program) = 0;

    /// GL name of the texture's GPU copy, made or refreshed first (it may bind it to unit 0);
    /// for none, a 1x1 white texture (black when asked). 0 on the null device. For renderers
    /// that share this device's context, like the 3D renderer.
    virtual uint32_t texture_handle(const Texture* texture, bool black_when_none = false) = 0;

    /// The drawable's pixels as drawn so far, top row first, opaque; empty on the null device.
    virtual Image read_pixels() = 0;
    /// read_pixels written as PNG; false (one error) on failure or on the null device.
    bool save_screenshot(const std::filesystem::path& file);

    /// Off: materials marked for caching are drawn afresh every frame, as for a picture of
    /// one moment taken between frames that were not drawn (on by default).
    void set_draw_caches(bool on) { _draw_caches = on; }
    bool draw_caches() const { return _draw_caches; }

    /// TIME for shaders: seconds since program start, unless fixed here (repeatable pictures).
    void set_shader_time(std::optional<double> seconds) { _time_override = seconds; }
    double shader_time() const;

    /// Counts of the last frame (since begin_frame).
    const FrameStats& stats() const { return _stats; }

protected:
    explicit RenderDevice(glm::ivec2 drawable) : _drawable(drawable) {}
    glm::ivec2 _drawable;
    FrameStats _stats;
    std::optional<double> _time_override;
    bool _draw_caches = true;
};

} // namespace kel
