// Pictures of a headless game: the harness runs the screens as usual and the camera
// draws the running tree with a real GL device into a hidden window (SDL's offscreen
// driver: an EGL pbuffer on Mesa's software rasteriser), at any window size up to the
// window's own. Frames between pictures are not drawn, so a test pays only for its shots.
//
//   kel::test::GlWindow gl(ShotCamera::MAX_W, ShotCamera::MAX_H);
//   ShotCamera cam(harness);              // after the window: it needs the context
//   cam.resize({1280, 720});
//   kel::Image img = cam.shoot();         // and cam.save(img, "menu-1280x720")
#pragma once

#include "engine/core/SceneTree.h"
#include "engine/gfx/Image.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx/nodes/CanvasRenderer.h"
#include "support/game/GameHarness.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace kel::test {

class ShotCamera {
public:
    static constexpr int MAX_W = 2340, MAX_H = 1280;  ///< largest picture, px

    /// `out_env`: the variable naming a folder to keep the pictures in (none: not kept).
    explicit ShotCamera(AppHarness& h, const char* out_env = nullptr) : _h(h) {
        std::unique_ptr<RenderDevice> device = RenderDevice::create_gl({MAX_W, MAX_H});
        if (device) {
            device->set_shader_time(3.0);  // the same twinkle and drift in every picture
            device->set_draw_caches(false); // each picture whole, not one strip newer than the last
            _renderer = std::make_unique<CanvasRenderer>(std::move(device));
        }
        if (out_env)
            if (const char* out = std::getenv(out_env)) _out = out;
    }
    bool ok() const { return _renderer != nullptr; }
    bool keeps_pictures() const { return !_out.empty(); }
    glm::ivec2 size() const { return _size; }
    CanvasRenderer& renderer() { return *_renderer; }

    /// A new window size for the screens (they refit as on a real resize).
    void resize(glm::ivec2 size) {
        _size = size;
        _h.tree().set_viewport_size(glm::vec2(size));
        _h.tree().notify_all(Notification::WINDOW_RESIZED);
    }
    /// Draws the running tree as it stands and reads the picture back.
    Image shoot() {
        _renderer->device().set_drawable_size(_size);
        _renderer->render(_h.tree().root(), glm::vec2(_size), _size, Color(0.012f, 0.007f, 0.035f));
        return _renderer->device().read_pixels();
    }
    /// Keeps the picture as <folder>/<name>.png when a folder was given.
    void save(const Image& img, const std::string& name) const {
        if (_out.empty()) return;
        std::filesystem::create_directories(_out);
        img.save_png(std::filesystem::path(_out) / (name + ".png"));
    }

private:
    AppHarness& _h;
    std::unique_ptr<CanvasRenderer> _renderer;
    glm::ivec2 _size{1280, 720};
    std::string _out;
};

} // namespace kel::test
