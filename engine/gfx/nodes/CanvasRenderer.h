// Draws the node tree every frame: walks it (CanvasWalk), records each visible item's drawing
// into a Canvas under its layer, transform and tint, and submits the canvas to a render
// device. install(App&) wires it into the app: a GL device when there is a window, the null
// device headless (the canvas is still built every frame, so drawing code runs and tests can
// count what was drawn), and --screenshot=PATH written when the program ends.
// With a window it installs three of the app's render passes: "frame_begin" (the device clears
// to the window's clear colour), "canvas" (the 2D layers, over whatever the 3D world drew) and
// "frame_end". The device it made is shared with the 3D renderer.
//
//   CanvasRenderer::install(app);   // once, after App::init, before the first screen
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx/nodes/CanvasWalk.h"

namespace kel {

class App;
class Node;
class SceneTree;

class CanvasRenderer {
public:
    explicit CanvasRenderer(std::unique_ptr<RenderDevice> device);
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    /// Adds the renderer to the app (a service node named "CanvasRenderer" owns it) and
    /// installs the render and exit hooks. Returns the renderer; a second call returns the
    /// first one.
    static CanvasRenderer* install(App& app);
    /// The renderer installed on this tree, or nullptr.
    static CanvasRenderer* of(const SceneTree& tree);

    /// Records the frame: every visible item under root into canvas() (no device work).
    void build(Node* root, glm::vec2 viewport_size);
    /// build() then the device draws the canvas over what the frame holds (no clear).
    void draw_layers(Node* root, glm::vec2 viewport_size);
    /// A whole frame of the canvas alone: clear to `clear`, draw_layers, finish (the caller swaps).
    void render(Node* root, glm::vec2 viewport_size, glm::ivec2 drawable_size, Color clear);
    /// Renders once more and writes the picture as PNG; false (one error) headless or on failure.
    bool save_screenshot(const std::filesystem::path& file, Node* root, glm::vec2 viewport_size,
                         glm::ivec2 drawable_size, Color clear);

    Canvas& canvas() { return _canvas; }
    const Canvas& canvas() const { return _canvas; }
    RenderDevice& device() { return *_device; }
    const CanvasWalk& walk() const { return _walk; }
    /// Items drawn by the last build, in draw order.
    const std::vector<const CanvasItem*>& drawn_items() const { return _drawn; }
    std::uint64_t frames_built() const { return _frames; }

private:
    std::unique_ptr<RenderDevice> _device;
    Canvas _canvas;
    CanvasWalk _walk;
    std::vector<const CanvasItem*> _drawn;
    std::uint64_t _frames = 0;
};

} // namespace kel
