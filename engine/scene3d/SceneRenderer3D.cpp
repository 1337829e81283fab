#include "engine/scene3d/SceneRenderer3D.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasRenderer.h"
#include "engine/platform/App.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/VisualInstance3D.h"

namespace kel {

namespace {

constexpr const char* SERVICE_NAME = "SceneRenderer3D";

// Owns the renderer inside the tree, so it lives as long as the nodes it draws. Headless it
// renders at the end of the frame (where the window's pass would run) on the null device.
class SceneRendererNode final : public Node {
public:
    explicit SceneRendererNode(RenderDevice& device) : Node(SERVICE_NAME), renderer(device) {}
    SceneRenderer3D renderer;
    bool build_headless = false;

protected:
    void process(double) override {
        if (!build_headless) return;
        SceneTree* t = tree();
        SceneRenderer3D* r = &renderer;
        t->call_deferred([t, r] { r->render(*t, t->root(), glm::ivec2(t->viewport_size())); });
    }
};

void walk(Node* n, RenderScene3D& out) {
    if (auto* n3 = Node3D::as_3d(n)) {
        if (!n3->is_visible()) return;
        if (auto* v = VisualInstance3D::as_visual(n3)) v->collect(out);
    }
    for (const auto& c : n->children()) walk(c.get(), out);
}

} // namespace

SceneRenderer3D::SceneRenderer3D(RenderDevice& device) : _renderer(device) {}

SceneRenderer3D* SceneRenderer3D::of(const SceneTree& tree) {
    auto* n = tree.service<SceneRendererNode>(SERVICE_NAME);
    return n ? &n->renderer : nullptr;
}

SceneRenderer3D* SceneRenderer3D::install(App& app) {
    if (SceneRenderer3D* r = of(app.tree())) return r;
    CanvasRenderer* canvas = CanvasRenderer::install(app);
    auto node = std::make_unique<SceneRendererNode>(canvas->device());
    node->build_headless = app.window() == nullptr;
    SceneRenderer3D* r = &node->renderer;
    app.tree().add_service(std::move(node));
    if (app.window()) {
        app.set_render_pass("world3d", App::PASS_WORLD, [r](App& a) {
            // The last frame's time counts only if that frame and this one show the world:
            // the 2D screens' frames say nothing about what the 3D world costs.
            if (r->scene().has_camera) r->add_frame_time(a.last_frame_work_ms());
            r->render(a.tree(), a.tree().root(), a.window()->drawable_size());
        });
    }
    return r;
}

void SceneRenderer3D::announce(App& app) {
    SceneRenderer3D* r = of(app.tree());
    if (!r || !app.window()) return;
    log_print(format("[Render] 3D quality \"%s\" on %s", quality_tier_name(r->renderer().quality()),
                     CanvasRenderer::install(app)->device().description().c_str()));
}

void SceneRenderer3D::collect(const SceneTree& tree, Node* root, RenderScene3D& out) {
    out.clear();
    Camera3D* cam = Camera3D::current(tree);
    if (!cam || !cam->is_visible_in_tree()) return;
    out.has_camera = true;
    out.camera = cam->data();
    if (root) walk(root, out);
}

void SceneRenderer3D::add_frame_time(double frame_ms) {
    _renderer.set_dynamic_scale(_dynres.add_frame(frame_ms));
}

void SceneRenderer3D::render(const SceneTree& tree, Node* root, glm::ivec2 drawable_size) {
    collect(tree, root, _scene);
    _renderer.render(_scene, drawable_size);
}

} // namespace kel
