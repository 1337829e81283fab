/*
 * Supplies the parts of rendering that need no graphics context: a device that only counts what a
 * frame would draw, the clock behind the TIME uniform, and screenshots. The counting device walks
 * the canvas in layer order and adds to statistics that begin_frame() clears. Screenshots reach
 * the concrete device only through is_null() and read_pixels().
 */
#include "engine/gfx/RenderDevice.h"

#include <chrono>

#include "engine/core/Log.h"

namespace kel {

namespace {

// A steady clock, so a change to the system time cannot make shader time jump.
const auto PROGRAM_START = std::chrono::steady_clock::now();

class NullDevice final : public RenderDevice {
public:
    explicit NullDevice(glm::ivec2 size) : RenderDevice(size) {}
    bool is_null() const override { return true; }
    std::string description() const override { return "null"; }
    void begin_frame(Color) override { _stats = {}; }
    void draw(const Canvas& canvas) override {
        // Same bookkeeping as the GL device, so headless runs report what would be drawn.
        canvas.layers_in_order(_order);
        for (const CanvasLayer* layer : _order)
            for (const DrawCommand& c : layer->commands) {
                if (!c.index_count) continue;
                if (c.material && !c.material->drawable()) { ++_stats.skipped; continue; }
                ++_stats.draw_calls;
                _stats.triangles += c.index_count / 3;
            }
        // Counts the canvas's whole vertex list, so vertices used only by empty or skipped
        // commands are included.
        _stats.vertices += canvas.vertices().size();
    }
    void end_frame() override {}
    bool prepare(const ShaderProgram& program) override { return program.usable(); }
    uint32_t texture_handle(const Texture*, bool) override { return 0; }
    Image read_pixels() override { return {}; }

private:
    std::vector<const CanvasLayer*> _order; // reused every frame
};

} // namespace

std::unique_ptr<RenderDevice> RenderDevice::create_null(glm::ivec2 drawable_size) {
    return std::make_unique<NullDevice>(drawable_size);
}

double RenderDevice::shader_time() const {
    if (_time_override) return *_time_override;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - PROGRAM_START).count();
}

bool RenderDevice::save_screenshot(const std::filesystem::path& file) {
    // Asked first so that a headless run gets its own message; its empty image would otherwise be
    // reported as a failed read.
    if (is_null()) {
        log_error(format("Screenshot: cannot write %s: running headless, nothing is drawn", file.string().c_str()));
        return false;
    }
    Image img = read_pixels();
    if (img.empty()) {
        log_error(format("Screenshot: cannot write %s: the framebuffer could not be read", file.string().c_str()));
        return false;
    }
    return img.save_png(file);
}

} // namespace kel
