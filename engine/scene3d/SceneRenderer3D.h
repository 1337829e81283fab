// Draws the tree's 3D world every frame: walks the tree from the root (skipping hidden 3D
// subtrees), lets every VisualInstance3D add itself to a RenderScene3D seen through the current
// Camera3D, and renders it with a Renderer3D on the device the 2D canvas uses. install(App&)
// adds it to the app as the "world3d" render pass, before the canvas, so the 2D layers and the
// HUD draw on top; headless it renders on the null device at the end of each frame, so the
// whole world is built, culled and counted without GL. A tree without a 3D camera draws
// nothing here and the 2D screens look exactly as without it.
//
//   CanvasRenderer::install(app);  SceneRenderer3D::install(app);   // once, at start-up
//   SceneRenderer3D::of(tree)->renderer().set_quality(QualityTier::LOW); // the settings panel
#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "engine/gfx3d/DynamicResolution.h"
#include "engine/gfx3d/RenderScene3D.h"
#include "engine/gfx3d/Renderer3D.h"

namespace kel {

class App;
class Node;
class RenderDevice;
class SceneTree;

class SceneRenderer3D {
public:
    explicit SceneRenderer3D(RenderDevice& device);

    /// Adds the renderer to the app (a service node "SceneRenderer3D" owns it; it shares the
    /// canvas renderer's device, installing that first if needed) and the "world3d" pass. A
    /// second call returns the first one. Logs the quality tier it starts on.
    static SceneRenderer3D* install(App& app);
    /// Prints the tier the 3D world draws at and the GL device ("[Render] 3D quality ...").
    /// Called once the program has settled the tier (its stored setting, its switches), so
    /// the line says what is drawn; nothing without a window.
    static void announce(App& app);
    /// The renderer installed on this tree, or nullptr.
    static SceneRenderer3D* of(const SceneTree& tree);

    /// Fills `out` from the tree under `root`: the current camera of `tree`, the first
    /// environment and sun, the point lights and every visible item.
    static void collect(const SceneTree& tree, Node* root, RenderScene3D& out);
    /// collect() then render, over the whole drawable.
    void render(const SceneTree& tree, Node* root, glm::ivec2 drawable_size);

    /// With a window, every frame that drew the world hands the loop's frame time to this
    /// controller, which sets the renderer's dynamic scale; off (target 0) until told a goal.
    DynamicResolution& dynamic_resolution() { return _dynres; }
    /// One measured frame (ms) for the controller; the renderer's scale follows it.
    void add_frame_time(double frame_ms);

    Renderer3D& renderer() { return _renderer; }
    const Renderer3D& renderer() const { return _renderer; }
    /// The scene of the last render.
    const RenderScene3D& scene() const { return _scene; }

private:
    Renderer3D _renderer;
    RenderScene3D _scene;
    DynamicResolution _dynres;
};

} // namespace kel
