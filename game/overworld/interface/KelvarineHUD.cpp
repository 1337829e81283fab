#include "game/overworld/interface/KelvarineHUD.h"

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneTree.h"
#include "engine/input/Input.h"
#include "engine/input/InputPrompt.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rects.h"
#include "game/art/SectorArt.h"
#include "game/menus/MenuStyle.h"
#include "game/overworld/interface/ObjectiveCompass.h"
#include "game/overworld/interface/OverlayStyle.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/WaypointTracker.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

const Color PALE{0.93f, 0.95f, 1.0f, 0.9f};
const Color NAV_GOLD{1.0f, 0.85f, 0.45f};
const Color HEAT_GREEN{0.35f, 0.9f, 0.5f};
const Color HEAT_YELLOW{0.95f, 0.8f, 0.3f};
const Color HEAT_RED{1.0f, 0.35f, 0.3f};
const Color HOOK_HINT_COLOR{1.0f, 0.55f, 0.45f};
const Color AIM_HINT_COLOR{0.55f, 0.95f, 0.8f, 0.85f};
constexpr const char* AIM_HINT = "{hook_grapple} HOOK";  // under the crosshair while it rests on an anchor
constexpr const char* OBJECTIVE_PREFIX = "OBJECTIVE: ";

Label* hud_label(Node* parent, const std::string& name, const std::string& text, int size, Color color,
                 float embolden = 0.45f) {
    return OverlayStyle::label(parent, name, text, size, color, embolden);
}

PanelContainer* hud_panel(Node* parent, const std::string& name) {
    auto style = SectorArt::box(KelvarineHUD::PANEL_BG, KelvarineHUD::PANEL_BORDER, 1, Color(0, 0, 0, 0.35f), 8,
                                int(KelvarineHUD::CORNER_RADIUS));
    style->content_margin = SideWidths(14.0f, 8.0f, 14.0f, 9.0f);
    auto* p = parent->make<PanelContainer>(name, style);
    p->set_mouse_filter(MouseFilter::IGNORE);
    return p;
}

// A control pinned by its top-centre to the anchor point (ax, ay) plus y.
void pin_centre(Control* c, float ax, float ay, float y) {
    c->set_anchors(ax, ay, ax, ay);
    c->set_offsets(0.0f, y, 0.0f, y);
    c->set_grow(GrowDirection::BOTH, ay >= 1.0f ? GrowDirection::BEGIN : GrowDirection::END);
}

// While the thruster charges, and until its burn, the sun stops fading and the heat stops
// draining: the line says so, so the pause reads as meant.
const char* phase_line(Phase p, bool holding = false) {
    switch (p) {
    case Phase::THAW:
        return holding ? "THE THAW \u2014 the planet holds while the thruster charges"
                       : "THE THAW \u2014 harvest before the sun dies";
    case Phase::BURN:
        return holding ? "THE BURN \u2014 the planet holds until you burn" : "THE BURN \u2014 course is set";
    case Phase::FREEZE: return "THE FREEZE \u2014 thermal is draining";
    case Phase::SLICE_COMPLETE: return "ORBIT SUSTAINED";
    default: return "";
    }
}

} // namespace

KelvarineHUD::KelvarineHUD() : CanvasLayerNode("KelvarineHUD", LAYER) { set_process_mode(ProcessMode::ALWAYS); }

std::unique_ptr<KelvarineHUD> KelvarineHUD::instantiate() {
    std::unique_ptr<Node> n = SceneLoader::load(SCENE);
    if (auto* h = dynamic_cast<KelvarineHUD*>(n.get())) {
        n.release();
        return std::unique_ptr<KelvarineHUD>(h);
    }
    return std::make_unique<KelvarineHUD>();
}

Label* KelvarineHUD::label(const std::string& name) const { return find<Label>(name); }

Color KelvarineHUD::heat_color() const {
    const float ratio = _heat / 100.0f;
    return ratio > HEAT_LOW ? HEAT_GREEN : ratio > HEAT_CRITICAL ? HEAT_YELLOW : HEAT_RED;
}

const char* KelvarineHUD::heat_state() const {
    const float ratio = _heat / 100.0f;
    return ratio > HEAT_LOW ? "" : ratio > HEAT_CRITICAL ? "LOW" : "CRITICAL";
}

// ---- building -------------------------------------------------------------------------------

void KelvarineHUD::ready() {
    set_layer(LAYER);
    _chrono = find<ColorRect>("ChronoOverlay");
    _fit();  // first: the controls lay out in the fitted area
    _build();
    Services* s = Services::get();
    if (!s) return;
    PlanetaryStateBus& bus = s->bus();
    _on_thermal(bus.thermal_momentum());
    _cores->set_text(format("VOLATILE CORES: %d", bus.cores_carried()));
    _fuel->set_text(format("THRUSTER FUEL: %d", int(bus.thruster_fuel())));
    _set_phase_text(phase_line(bus.current_phase()));
    bus.objective_changed.connect(this, &KelvarineHUD::_set_objective);
    bus.prompt_changed.connect(this, &KelvarineHUD::_set_prompt);
    bus.thermal_changed.connect(this, &KelvarineHUD::_on_thermal);
    bus.cores_changed.connect(this, [this](int n) { _cores->set_text(format("VOLATILE CORES: %d", n)); });
    bus.fuel_changed.connect(this, [this](float v) { _fuel->set_text(format("THRUSTER FUEL: %d", int(v))); });
    bus.phase_changed.connect(this, &KelvarineHUD::_on_phase);
    bus.aim_state.connect(this, &KelvarineHUD::_on_aim);
    bus.cryo_boost_unlocked.connect(this, [this] { _cryo_left = CRYO_BOOST_SECONDS; });
    // A pad plugged in (or a key pressed again) while the crosshair rests on an anchor renames
    // the hook's control at once; a refusal being shown is left to run out.
    Input::get().device_changed.connect(this, [this] {
        if (_hook_hint_left <= 0.0 && _hook_hint->is_visible()) _hook_hint->set_text(InputPrompt::format(AIM_HINT));
    });
    bus.hook_rejected.connect(this, [this](const std::string& reason) {
        _hook_hint->set_text(reason);
        _hook_hint_left = HOOK_HINT_SECONDS;
        _hook_hint->show();
    });
    if (_chrono) bus.chrono_rewind_triggered.connect(this, [this] { _start_chrono(); });
    s->input_mode().mode_changed.connect(this, &KelvarineHUD::_on_mode);
    if (s->input_mode().is_astrolabe()) hide();
}

void KelvarineHUD::_build() {
    auto* root = make<Control>("HudRoot");
    root->set_preset(Preset::FULL_RECT);
    root->set_mouse_filter(MouseFilter::IGNORE);

    // Status, top left.
    auto* status = hud_panel(root, "StatusPanel");
    status->set_position({18.0f, 16.0f});
    auto* col = status->make<VBox>("StatusColumn", 5);
    col->set_mouse_filter(MouseFilter::IGNORE);
    // The caption's row also names the band the heat is in, so the bar's tint is never
    // the only telling of it.
    auto* caption_row = col->make<HBox>("HeatCaptionRow", 8);
    caption_row->set_mouse_filter(MouseFilter::IGNORE);
    _caption = hud_label(caption_row, "HeatCaption", "CORE HEAT", 13, SectorArt::ICE, 0.7f);
    _caption->set_h_size_flags(SizeFlags::EXPAND_FILL);
    _heat_state = hud_label(caption_row, "HeatState", "", 13, HEAT_YELLOW, 0.7f);
    _heat_state->set_align(TextAlign::RIGHT);
    _heat_bar = col->make<Control>("HeatBar");
    _heat_bar->set_custom_minimum_size({206.0f, 14.0f});
    _heat_bar->set_mouse_filter(MouseFilter::IGNORE);
    _heat_bar->on_draw = [this](Canvas& c) {
        const glm::vec2 sz = _heat_bar->size();
        c.draw_rounded_rect({{0.0f, 0.0f}, sz}, CornerRadii(4.0f), Color(0.0f, 0.0f, 0.0f, 0.55f));
        const float ratio = std::clamp(_heat / 100.0f, 0.0f, 1.0f);
        if (ratio > 0.0f)
            c.draw_rounded_rect({{1.0f, 1.0f}, {std::max(2.0f, (sz.x - 2.0f) * ratio), sz.y - 2.0f}}, CornerRadii(3.0f),
                                heat_color());
        // Ticks where the bands meet: the low band starts at the short tick, the critical one
        // (and the low-heat warning) at the long one, which also juts out of the bar.
        c.draw_line({sz.x * HEAT_LOW, sz.y * 0.45f}, {sz.x * HEAT_LOW, sz.y - 1.0f}, Color(1.0f, 1.0f, 1.0f, 0.5f), 1.0f);
        c.draw_line({sz.x * HEAT_CRITICAL, -3.0f}, {sz.x * HEAT_CRITICAL, sz.y + 3.0f}, Color(1.0f, 1.0f, 1.0f, 0.6f),
                    1.5f);
    };
    _cores = hud_label(col, "CoresLabel", "VOLATILE CORES: 0", 15, SectorArt::DUST);
    _fuel = hud_label(col, "FuelLabel", "THRUSTER FUEL: 0", 15, SectorArt::GREEN);
    _phase = hud_label(col, "PhaseLabel", "", 12, PALE, 0.25f);

    // Objective, countdown and navigation, one column at the top centre.
    _column = root->make<VBox>("ObjectiveColumn", 6);
    pin_centre(_column, 0.5f, 0.0f, 16.0f);
    _column->set_mouse_filter(MouseFilter::IGNORE);
    _objective_panel = hud_panel(_column, "ObjectivePanel");
    _objective_panel->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    _objective = hud_label(_objective_panel, "ObjectiveLabel", "", 16, Color(1.0f, 0.93f, 0.8f), 0.6f);
    _objective->set_align(TextAlign::CENTER);
    _countdown = hud_label(_column, "CountdownLabel", "", 28, SectorArt::ICE, 0.9f);
    _countdown->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    _countdown->hide();  // only in the freeze
    _nav = hud_label(_column, "NavLabel", "", 16, NAV_GOLD, 0.5f);
    _nav->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    _status_panel = status;
    _set_objective_text(std::string(OBJECTIVE_PREFIX) + "\u2014");

    // Prompt, bottom centre; crosshair; kept upgrades, bottom left.
    _prompt_panel = hud_panel(root, "PromptPanel");
    pin_centre(_prompt_panel, 0.5f, 1.0f, -58.0f);
    _prompt = hud_label(_prompt_panel, "PromptLabel", "", 18, Color(1.0f, 0.97f, 0.9f), 0.6f);
    _prompt->set_align(TextAlign::CENTER);
    _prompt_panel->hide();
    _crosshair = hud_label(root, "Crosshair", "+", 24, PALE, 0.2f);
    _crosshair->set_preset(Preset::CENTER);
    _crosshair->set_grow(GrowDirection::BOTH, GrowDirection::BOTH);
    // Under the crosshair: the hook's control while it rests on an anchor, and for a moment
    // why a heat-hook shot found nothing to hold.
    _hook_hint = hud_label(root, "HookHint", "", 14, HOOK_HINT_COLOR, 0.5f);
    pin_centre(_hook_hint, 0.5f, 0.5f, 22.0f);
    _hook_hint->hide();
    _kept = hud_label(root, "KeptLabel", "", 13, SectorArt::AMBER, 0.4f);
    _kept->set_anchors(0.0f, 1.0f, 0.0f, 1.0f);
    _kept->set_offsets(20.0f, -30.0f, 20.0f, -30.0f);
    _kept->set_grow(GrowDirection::END, GrowDirection::BEGIN);
    _cryo = hud_label(root, "CryoBoostLabel", "", 15, SectorArt::ICE, 0.6f);
    _cryo->set_anchors(0.0f, 1.0f, 0.0f, 1.0f);
    _cryo->set_offsets(20.0f, -54.0f, 20.0f, -54.0f);
    _cryo->set_grow(GrowDirection::END, GrowDirection::BEGIN);
    _cryo->hide();

    _compass = root->make<ObjectiveCompass>();
    // The marker never lies on the HUD's own texts: a target behind the objective, the
    // countdown or the navigation line gets an arrow below the whole column instead.
    _compass->keep_clear_of({_status_panel, _column, _prompt_panel, _kept, _cryo});
    if (_chrono) {
        move_child(_chrono, child_count() - 1);  // above everything else
        _chrono->set_preset(Preset::FULL_RECT);
        _chrono->set_mouse_filter(MouseFilter::IGNORE);
        _chrono->set_shader_param("rewind_progress", 0.0f);
        _chrono->hide();
    }
}

void KelvarineHUD::notification(Notification what) {
    CanvasLayerNode::notification(what);
    if (what == Notification::WINDOW_RESIZED) {
        _fit();
        if (_objective) _set_objective_text(_objective->text());
        if (_prompt) _set_prompt_text(_prompt->text());
    }
}

// Laid out in interface pixels: the layer shows viewport / scale of them, so
// the HUD keeps its proportions from an 800 x 600 window up.
void KelvarineHUD::_fit() {
    if (!tree()) return;
    const glm::vec2 vp = tree()->viewport_size();
    const float k = MenuStyle::hud_scale(vp);
    if (vp.x > 0.0f && vp.y > 0.0f && k > 0.0f) fit_world(vp / k);
}

// ---- events ---------------------------------------------------------------------------------

void KelvarineHUD::_set_objective(const std::string& text) {
    _set_objective_text(OBJECTIVE_PREFIX + text);
    _objective_panel->show();
    _objective_arrived = true;
}

// The objective keeps clear of the status panel: centred where the window is
// wide enough, else moved right of the panel, and wrapped only when even that
// is too narrow. The countdown and the navigation line follow it.
void KelvarineHUD::_set_objective_text(const std::string& text) {
    _objective->set_autowrap(false);
    _objective->set_custom_minimum_size({0.0f, 0.0f});
    _objective->set_text(text);
    const float area = canvas_area_width();
    const float left = (_status_panel ? _status_panel->position().x + _status_panel->minimum_size().x : 0.0f) + 14.0f;
    const float right = area - 14.0f;
    const float margins = 28.0f;  // the panel's own
    float width = _objective->text_size().x + margins;
    if (width > right - left) {
        _objective->set_autowrap(true);
        // The wrapped height is asked for outright: the panel must not wait for a
        // relayout of the label at its new width to grow.
        const float w = right - left - margins;
        float h = 0.0f;
        if (const Font* font = _objective->font())
            h = font->layout(text, {_objective->font_size(), w, TextAlign::CENTER, 0.0f}).size.y;
        _objective->set_custom_minimum_size({w, h});
        width = right - left;
    }
    const float centre = std::clamp(area * 0.5f, left + width * 0.5f, std::max(left + width * 0.5f, right - width * 0.5f));
    const float shift = centre - area * 0.5f;
    _column->set_offsets(shift, 16.0f, shift, 16.0f);
}

// The prompt wraps when it is wider than the window (a large interface scale on a small
// window), so it never runs off both edges.
void KelvarineHUD::_set_prompt_text(const std::string& text) {
    _prompt->set_autowrap(false);
    _prompt->set_custom_minimum_size({0.0f, 0.0f});
    _prompt->set_text(text);
    const float margins = 28.0f;  // the panel's own
    const float room = canvas_area_width() - 28.0f - margins;
    if (_prompt->text_size().x <= room) return;
    _prompt->set_autowrap(true);
    float h = 0.0f;
    if (const Font* font = _prompt->font())
        h = font->layout(text, {_prompt->font_size(), room, TextAlign::CENTER, 0.0f}).size.y;
    _prompt->set_custom_minimum_size({room, h});
}

float KelvarineHUD::canvas_area_width() const {
    if (!tree()) return 1280.0f;
    const glm::vec2 vp = tree()->viewport_size();
    return vp.x / MenuStyle::hud_scale(vp);
}

void KelvarineHUD::_set_prompt(const std::string& text) {
    _set_prompt_text(text);
    _prompt_panel->set_visible(!text.empty());
    _prompt_arrived = true;
}

void KelvarineHUD::_on_thermal(float v) {
    _heat = v;
    if (_heat_state) {
        const char* state = heat_state();
        if (_heat_state->text() != state) _heat_state->set_text(state);
        if (_heat_state->color() != heat_color()) _heat_state->set_color(heat_color());
    }
    if (!thermal_shown_warned && v / 100.0f < HEAT_CRITICAL) {
        thermal_shown_warned = true;
        _set_prompt("CORE HEAT LOW \u2014 stand near the lit thruster to slow the freeze");
    }
}

void KelvarineHUD::_set_phase_text(const char* line) {
    if (_phase->text() == line) return;
    _phase->set_text(line);
    // The status panel may have widened: the objective keeps clear of it.
    if (_objective) _set_objective_text(_objective->text());
}

void KelvarineHUD::_on_phase(int, int new_phase) {
    _set_phase_text(phase_line(Phase(new_phase)));
    if (Phase(new_phase) != Phase::FREEZE) _countdown->set_text("");
    _countdown->set_visible(Phase(new_phase) == Phase::FREEZE);
}

void KelvarineHUD::_on_aim(const std::string& state) {
    // On an anchor the hint names the hook's control, unless a refusal is being shown.
    if (_hook_hint_left <= 0.0) {
        if (state == "VALID") {
            const std::string hint = InputPrompt::format(AIM_HINT);
            if (_hook_hint->text() != hint) _hook_hint->set_text(hint);
            _hook_hint->set_color(AIM_HINT_COLOR);
            _hook_hint->show();
        } else {
            _hook_hint->hide();
        }
    }
    if (state == "VALID") {
        _crosshair->set_text("\u2295");
        _crosshair->set_color(Color(0.3f, 1.0f, 0.6f));
    } else if (state == "BLOCKED") {
        // A cross as well as a colour: a rock in the way reads without telling red apart.
        _crosshair->set_text("\u00d7");
        _crosshair->set_color(Color(1.0f, 0.5f, 0.4f, 0.6f));
    } else {
        _crosshair->set_text("+");
        _crosshair->set_color(PALE);
    }
}

// The map takes the whole screen: the HUD hides and clears its texts. Coming
// back it shows the objective and prompt it had, unless newer ones arrived
// meanwhile, so a cancelled map never leaves the player without an objective.
void KelvarineHUD::_on_mode(int old_mode, int new_mode) {
    if (Mode(new_mode) == Mode::ASTROLABE) {
        hide();
        _held_objective = _objective->text();
        _held_prompt = _prompt->text();
        _set_objective_text("");
        _objective_panel->hide();
        _set_prompt("");
        _nav->set_text("");
        _objective_arrived = _prompt_arrived = false;
        return;
    }
    show();
    if (Mode(old_mode) != Mode::ASTROLABE) return;
    if (!_objective_arrived && !_held_objective.empty()) {
        _set_objective_text(_held_objective);
        _objective_panel->show();
    }
    if (!_prompt_arrived) _set_prompt(_held_prompt);
}

void KelvarineHUD::_start_chrono() {
    _chrono_t = 0.0;
    _chrono_active = true;
    _rewind_progress = 1.0f;
    _chrono->show();
    _chrono->set_shader_param("rewind_progress", 1.0f);
}

// ---- per frame ------------------------------------------------------------------------------

Node* KelvarineHUD::_loop() const {
    if (_loop_node && !_loop_life.expired()) return _loop_node;
    _loop_node = tree() ? tree()->find_node("CoreLoopManager") : nullptr;
    _loop_life = _loop_node ? _loop_node->life_token() : std::weak_ptr<void>();
    return _loop_node;
}

void KelvarineHUD::process(double dt) {
    if (_cryo && (_cryo_left > 0.0 || _cryo->is_visible())) {
        _cryo_left = std::max(0.0, _cryo_left - dt);
        _cryo->set_visible(_cryo_left > 0.0);
        if (_cryo_left > 0.0)
            _cryo->set_text(format("CRYO BOOST \u2014 PULSE READY, RECHARGING %dx FAST  %d s", int(CRYO_BOOST_RATE),
                                   int(std::ceil(_cryo_left))));
    }
    if (_hook_hint_left > 0.0) {
        _hook_hint_left -= dt;
        // Holds, then fades over its last third.
        const float a = float(std::clamp(_hook_hint_left / (HOOK_HINT_SECONDS / 3.0), 0.0, 1.0));
        _hook_hint->set_color(HOOK_HINT_COLOR.with_alpha(a));
        if (_hook_hint_left <= 0.0) _hook_hint->hide();
    }
    if (_chrono_active) {
        _chrono_t += dt;
        const double p = std::clamp(1.0 - _chrono_t / CHRONO_SECONDS, 0.0, 1.0);
        _rewind_progress = float(p * p);
        _chrono->set_shader_param("rewind_progress", _rewind_progress);
        if (p <= 0.0) {
            _chrono_active = false;
            _chrono->hide();  // a spent full-window effect costs nothing hidden
        }
    }
    _refresh_frame();
}

void KelvarineHUD::_refresh_frame() {
    Services* s = Services::get();
    if (!s || !is_visible()) return;
    if (const auto* loop = dynamic_cast<const CoreLoopRole*>(_loop())) {
        _set_phase_text(phase_line(s->bus().current_phase(), loop->planet_holding()));
    }
    if (s->bus().current_phase() == Phase::FREEZE)
        if (const auto* loop = dynamic_cast<const CoreLoopRole*>(_loop())) {
            const double left = loop->freeze_seconds_left();
            _countdown->set_text(format("HOLD ON: %d s", int(std::ceil(left))));
        }
    const WaypointTracker& w = s->waypoints();
    if (!w.has_target()) {
        _nav->set_text("");
    } else {
        const float d = w.distance_from_player();
        _nav->set_text(d < 0.0f ? format("\u2192 %s", w.target_name().c_str())
                                : format("\u2192 %s   %d m", w.target_name().c_str(), int(std::lround(d))));
    }
    _scratch = s->save().upgrade_summary();
    _scratch = _scratch.rfind("None", 0) == 0 ? std::string() : "CHRONO-CORE: " + _scratch;
    // A second copy of the game never saves: the slice says so for as long as it runs.
    if (s->save().another_copy_running())
        _scratch += (_scratch.empty() ? "" : "\n") + std::string(ChronoSaveManager::ANOTHER_COPY_NOTICE);
    if (_kept->text() != _scratch) _kept->set_text(_scratch);
}

} // namespace kel::game
