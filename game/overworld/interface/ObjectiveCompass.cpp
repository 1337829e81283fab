#include "game/overworld/interface/ObjectiveCompass.h"

#include "engine/core/SceneTree.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "game/menus/MenuStyle.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/services/InputMode.h"
#include "game/services/Services.h"
#include "game/services/WaypointTracker.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {
const Color GOLD{1.0f, 0.85f, 0.35f, 0.85f};
const Color ARROW_FILL{1.0f, 0.8f, 0.3f, 0.95f};
const Color ARROW_EDGE{0.05f, 0.03f, 0.02f, 0.9f};
}

ObjectiveCompass::ObjectiveCompass() : Control("ObjectiveCompass") {
    set_preset(Preset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
}

namespace {

// The stretch [t0, t1] of the ray o + d t that lies inside r; false when it misses.
bool ray_span(glm::vec2 o, glm::vec2 d, const Rect2& r, float& t0, float& t1) {
    t0 = -1e30f;
    t1 = 1e30f;
    for (int i = 0; i < 2; ++i) {
        const float lo = r.position[i], hi = r.end()[i];
        if (std::fabs(d[i]) < 1e-6f) {
            if (o[i] <= lo || o[i] >= hi) return false;
            continue;
        }
        float a = (lo - o[i]) / d[i], b = (hi - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 < t1;
}

} // namespace

float ObjectiveCompass::Marker::reach() const {
    // Strokes are 2 wide; the outline's mitred point at the arrow's tip reaches
    // about 2.3 half-widths past it.
    switch (kind) {
    case RETICLE: return (RETICLE_HALF + 1.0f) * scale;
    case ARROW: return (ARROW_SIZE + 2.5f) * scale;
    default: return 0.0f;
    }
}

ObjectiveCompass::Marker ObjectiveCompass::place(glm::vec2 projected, bool behind, glm::vec2 viewport, float scale,
                                                 std::span<const Rect2> keep_clear) {
    Marker m;
    m.scale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
    const glm::vec2 centre = viewport * 0.5f;
    glm::vec2 offset = projected - centre;
    if (behind) offset = -offset;
    const float len = glm::length(offset);
    if (!(len >= 1.0f)) return m;  // also catches NaN
    // The margin grows with the HUD; the rectangle never comes nearer the centre than MARGIN.
    const float margin = MARGIN * m.scale;
    const glm::vec2 limit(std::max(MARGIN, centre.x - margin), std::max(MARGIN, centre.y - margin));
    const glm::vec2 d = offset / len;
    float s = 0.0f;
    if (!behind && std::fabs(offset.x) <= limit.x && std::fabs(offset.y) <= limit.y) {
        m.kind = Marker::RETICLE;
        m.pos = projected;
        const Rect2 box = Rect2(m.pos, {0.0f, 0.0f}).grown(m.reach() + CLEARANCE * m.scale);
        const bool hidden = std::any_of(keep_clear.begin(), keep_clear.end(),
                                        [&](const Rect2& r) { return box.intersection(r).has_area(); });
        if (!hidden) return m;
        s = len;  // under a panel: an arrow toward it from where the panel ends
    } else {
        s = 1.0f / std::max(std::fabs(d.x) / std::max(1.0f, limit.x), std::fabs(d.y) / std::max(1.0f, limit.y));
    }
    m.kind = Marker::ARROW;
    m.dir = d;
    m.pos = centre + d * s;
    // Step in along the ray past every panel the arrow would lie on.
    const float keep = m.reach() + CLEARANCE * m.scale;
    float t = s;
    for (int pass = 0; pass < 8; ++pass) {
        bool moved = false;
        for (const Rect2& r : keep_clear) {
            float t0 = 0.0f, t1 = 0.0f;
            if (ray_span(centre, d, r.grown(keep), t0, t1) && t > t0 && t < t1) {
                t = t0;
                moved = true;
            }
        }
        if (!moved) break;
    }
    // A panel reaching the crosshair is not dodged: the arrow would sit on it.
    if (t >= 2.0f * keep) m.pos = centre + d * t;
    return m;
}

std::span<const Rect2> ObjectiveCompass::keep_clear_rects() const {
    std::vector<Rect2>& out = _panels;
    out.clear();
    const CanvasLayerNode* layer = canvas_layer();
    for (const Control* c : _keep_clear) {
        if (!c || !c->is_visible_in_tree() || !c->size().x || !c->size().y) continue;
        const Rect2 r = c->global_rect();
        if (!layer) {
            out.push_back(r);
            continue;
        }
        const glm::vec2 a = layer->to_screen(r.position), b = layer->to_screen(r.end());
        out.emplace_back(glm::min(a, b), glm::abs(b - a));
    }
    return out;
}

Node* ObjectiveCompass::_runner() const {
    if (_runner_node && !_runner_life.expired()) return _runner_node;
    _runner_node = tree() ? tree()->find_node("CoreRunner") : nullptr;
    _runner_life = _runner_node ? _runner_node->life_token() : std::weak_ptr<void>();
    return _runner_node;
}

ObjectiveCompass::Marker ObjectiveCompass::_marker_now() const {
    Services* s = Services::get();
    if (!s || !tree() || s->input_mode().mode() != Mode::OVERWORLD) return {};
    const WaypointTracker& w = s->waypoints();
    if (!w.has_target()) return {};
    const auto* runner = dynamic_cast<const RunnerRole*>(_runner());
    if (!runner) return {};
    const glm::vec2 viewport = tree()->viewport_size();
    glm::vec2 screen;
    bool behind = false;
    if (!runner->project_to_screen(w.target_position(), viewport, screen, behind)) return {};
    // The bracket and the arrow grow with the HUD's own scale, as its text does.
    return place(screen, behind, viewport, MenuStyle::hud_scale(viewport), keep_clear_rects());
}

void ObjectiveCompass::draw(Canvas& c) {
    _last = _marker_now();
    if (_last.kind == Marker::NONE) return;
    // Marker geometry is in viewport pixels; the HUD's layer may be zoomed.
    const CanvasLayerNode* layer = canvas_layer();
    if (layer) c.push_transform(layer->camera_transform().affine_inverse());
    const float k = _last.scale;
    if (_last.kind == Marker::RETICLE) {
        const glm::vec2 p = _last.pos;
        const float half = RETICLE_HALF * k, arm = RETICLE_ARM * k, width = 2.0f * k;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                const glm::vec2 corner = p + glm::vec2(half * float(sx), half * float(sy));
                c.draw_line(corner, corner - glm::vec2(arm * float(sx), 0.0f), GOLD, width);
                c.draw_line(corner, corner - glm::vec2(0.0f, arm * float(sy)), GOLD, width);
            }
    } else {
        const glm::vec2 d = _last.dir;
        const glm::vec2 r(-d.y, d.x);
        const float a = ARROW_SIZE * k;
        const glm::vec2 tri[3] = {_last.pos + d * a, _last.pos - d * (a * 0.6f) + r * (a * 0.8f),
                                  _last.pos - d * (a * 0.6f) - r * (a * 0.8f)};
        c.draw_polygon(tri, ARROW_FILL);
        c.draw_polyline(tri, ARROW_EDGE, 2.0f * k, true);
    }
    if (layer) c.pop_transform();
}

} // namespace kel::game
