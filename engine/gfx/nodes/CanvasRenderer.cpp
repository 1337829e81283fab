#include "engine/gfx/nodes/CanvasRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasItem.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/platform/App.h"

namespace kel {

namespace {

constexpr const char* SERVICE_NAME = "CanvasRenderer";

// Owns the renderer inside the tree, so it lives exactly as long as the nodes it draws.
// Headless there is no render hook; the canvas is built at the end of each frame instead
// (deferred calls run where the hook would: after the frame update, before frees).
class RendererNode final : public Node {
public:
    explicit RendererNode(std::unique_ptr<CanvasRenderer> r) : Node(SERVICE_NAME), renderer(std::move(r)) {}
    std::unique_ptr<CanvasRenderer> renderer;
    bool build_headless = false;

protected:
    void process(double) override {
        if (!build_headless) return;
        SceneTree* t = tree();
        CanvasRenderer* r = renderer.get();
        t->call_deferred([t, r] {
            r->render(t->root(), t->viewport_size(), glm::ivec2(t->viewport_size()), Color::black());
        });
    }
};

Color to_color(glm::vec4 v) { return {v.r, v.g, v.b, v.a}; }

} // namespace

CanvasRenderer::CanvasRenderer(std::unique_ptr<RenderDevice> device) : _device(std::move(device)) {
    if (!_device) _device = RenderDevice::create_null({1, 1});
}

CanvasRenderer::~CanvasRenderer() = default;

CanvasRenderer* CanvasRenderer::of(const SceneTree& tree) {
    auto* n = tree.service<RendererNode>(SERVICE_NAME);
    return n ? n->renderer.get() : nullptr;
}

CanvasRenderer* CanvasRenderer::install(App& app) {
    if (CanvasRenderer* r = of(app.tree())) return r;
    Window* win = app.window();
    std::unique_ptr<RenderDevice> device;
    if (win) device = RenderDevice::create_gl(win->drawable_size());  // logs why when it fails
    if (!device) device = RenderDevice::create_null(glm::ivec2(app.tree().viewport_size()));

    auto node = std::make_unique<RendererNode>(std::make_unique<CanvasRenderer>(std::move(device)));
    node->build_headless = win == nullptr;
    CanvasRenderer* r = node->renderer.get();
    app.tree().add_service(std::move(node));

    if (win) {
        app.set_render_pass("frame_begin", App::PASS_FRAME_BEGIN, [r](App& a) {
            Window* w = a.window();
            r->device().set_drawable_size(w->drawable_size());
            r->device().begin_frame(to_color(w->clear_color()));
        });
        app.set_render_hook([r](App& a) { r->draw_layers(a.tree().root(), a.tree().viewport_size()); });
        app.set_render_pass("frame_end", App::PASS_FRAME_END, [r](App&) { r->device().end_frame(); });
    }
    app.set_exit_hook([r](App& a) {
        const std::string& path = a.config().screenshot_path;
        if (path.empty()) return;
        // Drawn once more into the back buffer and read before any swap: after a swap its
        // content is undefined.
        a.draw_frame();
        if (r->device().save_screenshot(path))
            log_print(format("Screenshot written to %s", path.c_str()));
        else if (a.tree().exit_code() == 0)
            a.tree().quit(1);  // the error is logged; a run that was asked for a picture failed without one
    });
    return r;
}

void CanvasRenderer::build(Node* root, glm::vec2 viewport_size) {
    _canvas.begin(viewport_size);
    _walk.collect(root);
    _drawn.clear();
    for (const CanvasWalkLayer& layer : _walk.layers()) {
        const bool own = layer.node != nullptr;
        if (own) {
            _canvas.push_layer(layer.depth, layer.camera);
            _canvas.set_covered(layer.node->covered());
        }
        for (const CanvasWalkItem& it : layer.items) {
            if (it.clipped) _canvas.push_clip(it.clip);
            _canvas.push_transform(it.transform);
            _canvas.push_modulate(it.modulate);
            if (it.overlay) {
                it.item->draw_overlay(_canvas);
            } else {
                it.item->draw(_canvas);
                if (it.item->on_draw) it.item->on_draw(_canvas);
            }
            _canvas.pop_modulate();
            _canvas.pop_transform();
            if (it.clipped) _canvas.pop_clip();
            if (!it.overlay) _drawn.push_back(it.item);
        }
        if (own) _canvas.pop_layer();
    }
    ++_frames;
}

void CanvasRenderer::draw_layers(Node* root, glm::vec2 viewport_size) {
    build(root, viewport_size);
    _device->draw(_canvas);
}

void CanvasRenderer::render(Node* root, glm::vec2 viewport_size, glm::ivec2 drawable_size, Color clear) {
    _device->set_drawable_size(drawable_size);
    _device->begin_frame(clear);
    draw_layers(root, viewport_size);
    _device->end_frame();
}

bool CanvasRenderer::save_screenshot(const std::filesystem::path& file, Node* root, glm::vec2 viewport_size,
                                     glm::ivec2 drawable_size, Color clear) {
    // Drawn again into the back buffer and read before any swap: after a swap its content is
    // undefined, so the picture of the last shown frame cannot be trusted.
    render(root, viewport_size, drawable_size, clear);
    return _device->save_screenshot(file);
}

} // namespace kel
