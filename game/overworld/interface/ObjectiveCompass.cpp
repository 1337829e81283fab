#include "game/overworld/interface/ObjectiveCompass.h"

#include "engine/core/SceneTree.h"
#include "engine/gfx/Canvas.h"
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

ObjectiveCompass::Marker ObjectiveCompass::place(glm::vec2 projected, bool behind, glm::vec2 viewport) {
    Marker m;
    const glm::vec2 centre = viewport * 0.5f;
    glm::vec2 offset = projected - centre;
    if (behind) offset = -offset;
    const float len = glm::length(offset);
    if (!(len >= 1.0f)) return m;  // also catches NaN
    const glm::vec2 limit(std::max(MARGIN, centre.x - MARGIN), std::max(MARGIN, centre.y - MARGIN));
    if (!behind && std::fabs(offset.x) <= limit.x && std::fabs(offset.y) <= limit.y) {
        m.kind = Marker::RETICLE;
        m.pos = projected;
        return m;
    }
    const glm::vec2 d = offset / len;
    const float s = 1.0f / std::max(std::fabs(d.x) / std::max(1.0f, limit.x), std::fabs(d.y) / std::max(1.0f, limit.y));
    m.kind = Marker::ARROW;
    m.pos = centre + d * s;
    m.dir = d;
    return m;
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
    return place(screen, behind, viewport);
}

void ObjectiveCompass::draw(Canvas& c) {
    _last = _marker_now();
    if (_last.kind == Marker::NONE) return;
    // Marker geometry is in viewport pixels; the HUD's layer may be zoomed.
    const glm::vec2 vp = tree()->viewport_size();
    const glm::vec2 area = canvas_size();
    const bool scaled = vp.x > 0.0f && vp.y > 0.0f && area != vp;
    if (scaled) c.push_transform(Transform2D::scaling(area / vp));
    // The bracket and the arrow grow with the interface scale, as the HUD's text does.
    const float k = vp.y > 0.0f ? MenuStyle::scale_for(vp) : 1.0f;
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
    if (scaled) c.pop_transform();
}

} // namespace kel::game
