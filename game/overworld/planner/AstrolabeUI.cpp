#include "game/overworld/planner/AstrolabeUI.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/input/InputPrompt.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "game/art/SectorArt.h"
#include "game/menus/MenuStyle.h"
#include "game/overworld/interface/OverlayStyle.h"
#include "game/overworld/interface/SubtitleDisplay.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/ControlBindings.h"
#include "game/services/DeviceWording.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kel::game {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr Color OUTLINE = OverlayStyle::OUTLINE;
const Color WARNING{1.0f, 0.55f, 0.35f};

// Map text: outlined, in the given size and colour.
TextStyle map_text(int size, Color color) {
    TextStyle st;
    st.size = size;
    st.color = color;
    st.outline_size = 2;
    st.outline_color = OUTLINE;
    return st;
}

double angle_of(glm::dvec2 v) { return std::atan2(v.y, v.x); }

double angle_between(glm::dvec2 a, glm::dvec2 b) {
    double d = std::fabs(angle_of(a) - angle_of(b));
    return d > PI ? 2.0 * PI - d : d;
}

// An arrow shaft with a head of two strokes, 9 px back and 4.5 px aside.
void draw_arrow(Canvas& c, glm::vec2 from, glm::vec2 dir, float length, float width, Color col) {
    const glm::vec2 tip = from + dir * length;
    c.draw_line(from, tip, col, width);
    const glm::vec2 side(-dir.y, dir.x);
    c.draw_line(tip, tip - dir * 9.0f + side * 4.5f, col, 2.0f);
    c.draw_line(tip, tip - dir * 9.0f - side * 4.5f, col, 2.0f);
}

Label* make_label(Node* parent, const std::string& name, int size, Color color, float embolden = 0.45f) {
    return OverlayStyle::label(parent, name, "", size, color, embolden);
}

void centre_line(Control* c, float anchor_y, float y) {
    c->set_anchors(0.0f, anchor_y, 1.0f, anchor_y);
    c->set_offsets(0.0f, y, 0.0f, y);
    if (auto* l = dynamic_cast<Label*>(c)) l->set_align(TextAlign::CENTER);
}

} // namespace

AstrolabeUI::AstrolabeUI() : CanvasLayerNode("AstrolabeUI", LAYER) {}

void AstrolabeUI::set_start_orbit(glm::dvec2 pos, glm::dvec2 vel) {
    planet_pos = _start_pos = pos;
    planet_vel = _start_vel = vel;
    _start_set = true;
}

// ---- building -------------------------------------------------------------------------------

void AstrolabeUI::ready() {
    if (!_start_set) set_start_orbit(planet_pos, planet_vel);
    _build();
    hide();
    if (Services* s = Services::get())
        s->bus().reset_transient.connect(this, [this] {
            planet_pos = _start_pos;
            planet_vel = _start_vel;
            _accum = 0.0;
            if (open) recompute_paths();
        });
    // A pad picked up while the map is open: the controls line names its buttons.
    Input::get().device_changed.connect(this, [this] {
        if (open) _refresh_prompts();
    });
}

void AstrolabeUI::_build() {
    _root = make<Control>("AstrolabeRoot");
    _root->set_preset(Preset::FULL_RECT);
    _root->set_mouse_filter(MouseFilter::IGNORE);
    _root->on_draw = [this](Canvas& c) { _draw(c); };

    _title = make_label(_root, "AstrolabeTitle", 22, Color(0.6f, 0.9f, 1.0f), 0.8f);
    _title->set_text("\u2014 THE ASTROLABE \u2014");
    _fuel = make_label(_root, "FuelLine", 16, Color(1.0f, 0.75f, 0.3f));
    _corridor_hint = make_label(_root, "CorridorHint", 14, SectorArt::corridor_colour());

    auto* buttons = _root->make<HBox>("AstrolabeButtons", 14);
    buttons->set_anchors(0.5f, 1.0f, 0.5f, 1.0f);
    buttons->set_grow(GrowDirection::BOTH, GrowDirection::BEGIN);
    buttons->set_alignment(BoxAlign::CENTER);
    buttons->set_mouse_filter(MouseFilter::IGNORE);
    _execute = buttons->make<Button>("ExecuteButton", "EXECUTE BURN  [ENTER]");
    _execute->pressed.connect(this, [this] { _on_execute(); });
    _cancel = buttons->make<Button>("CancelButton", "CANCEL  [ESC]");
    _cancel->pressed.connect(this, [this] { close(); });

    _status = make_label(_root, "StatusLine", 15, Color(0.85f, 0.93f, 1.0f));
    _power = make_label(_root, "PowerLine", 13, Color(0.7f, 0.85f, 1.0f, 0.95f));
    _layout();
}

// Everything at the window's interface scale, in three bands: the title, the fuel line and
// the corridor's hint at the top; the plot's panel; at the bottom the subtitles' room, the
// buttons (a finger's size at least), the controls line and the power line.
void AstrolabeUI::_layout() {
    if (!_root || !tree()) return;
    const glm::vec2 vp = tree()->viewport_size();
    _k = MenuStyle::scale_for(vp);
    const float k = _k;
    const auto font = [k](Label* l, float base) { l->set_font_size(MenuStyle::font_px(base, k)); };
    font(_title, 22.0f);
    centre_line(_title, 0.0f, std::round(14.0f * k));
    font(_fuel, 16.0f);
    _fuel->set_position({std::round(22.0f * k), std::round(50.0f * k)});  // a row of its own: the title needs the top row
    font(_corridor_hint, 14.0f);
    centre_line(_corridor_hint, 0.0f, std::round(80.0f * k));
    font(_status, 15.0f);
    centre_line(_status, 1.0f, -std::round(BOTTOM_STATUS * k));
    font(_power, 13.0f);
    centre_line(_power, 1.0f, -std::round(BOTTOM_POWER * k));

    const float touch = MenuStyle::touch_target_px(vp);
    const float h = std::max(std::round(42.0f * k), touch);
    for (auto [b, w, accent] : {std::tuple{_execute, 230.0f, SectorArt::GREEN}, std::tuple{_cancel, 170.0f, SectorArt::AMBER}}) {
        MenuStyle::dress_button(*b, k, 16.0f, accent);
        b->set_custom_minimum_size({std::max(std::round(w * k), touch), h});
    }
    if (auto* buttons = _root->find<HBox>("AstrolabeButtons")) {
        buttons->set_separation(int(std::lround(std::max(14.0f * k, touch * 0.3f))));
        const float bottom = -std::round(BOTTOM_BUTTONS * k);
        buttons->set_offsets(-std::round(230.0f * k), bottom - h, std::round(230.0f * k), bottom);
    }
    const float top = std::round(PLOT_TOP * k);
    // The subtitles are laid out at the HUD's scale and the chosen text size, which can be
    // larger than the map's: the plot ends above a two-line radio line as they draw it.
    float room = std::round(PLOT_BOTTOM_ROOM * k);
    if (const auto* subtitles = tree()->find<SubtitleDisplay>("SubtitleDisplay"))
        room = std::max(room, subtitles->room_for(2) + std::round(6.0f * k));
    const float bottom = vp.y - room;
    const float side = std::round(18.0f * k);
    _plot = Rect2({side, top}, {std::max(vp.x - 2.0f * side, 1.0f), std::max(bottom - top, 1.0f)});
}

void AstrolabeUI::notification(Notification what) {
    CanvasLayerNode::notification(what);
    if (what == Notification::WINDOW_RESIZED && is_ready()) _layout();
}

// New Hearth's mark and its name go with the corridor that leads there.
Color AstrolabeUI::destination_colour() {
    return SectorArt::colour_vision() == "off" ? Color(0.35f, 1.0f, 0.65f) : SectorArt::corridor_colour();
}

Color AstrolabeUI::destination_label_colour() {
    return SectorArt::colour_vision() == "off" ? Color(0.5f, 1.0f, 0.7f) : SectorArt::corridor_colour();
}

// ---- open and close -------------------------------------------------------------------------

void AstrolabeUI::open_map() {
    if (open) return;
    open = true;
    _touch_opened = Input::get().last_device() == InputDevice::TOUCH;
    _layout();  // the subtitles' size may have changed since
    show();
    if (Services* s = Services::get()) s->input_mode().set_mode(Mode::ASTROLABE);
    const double speed = glm::length(planet_vel);
    if (speed > 0.0) preview_dir = planet_vel / speed;
    preview_power = 0.5;
    _last_power = -1.0;
    _last_dir.reset();
    recompute_paths();
    _last_power = preview_power;
    _last_dir = preview_dir;
    _refresh_prompts();
    _refresh_lines();
    _drop_focus();
}

// Each opening starts with no button focused, so Enter and A execute and Esc and B cancel as
// the buttons say, until focus-next (Tab, the pad's Back) shows the ring on a button.
void AstrolabeUI::_drop_focus() {
    Gui* gui = Gui::of(tree());
    Control* f = gui ? gui->focused() : nullptr;
    if (f && (f == _execute || f == _cancel)) gui->clear_focus();
}

void AstrolabeUI::_refresh_prompts() {
    const Input& in = Input::get();
    _status->set_text(status_text(in.last_device(), in.last_pad_kind()));
    const bool touch = in.last_device() == InputDevice::TOUCH;  // a finger taps the button itself
    _execute->set_text(touch ? std::string("EXECUTE BURN") : "EXECUTE BURN  " + InputPrompt::glyph(ACTION_ACCEPT));
    _cancel->set_text(touch ? std::string("CANCEL") : "CANCEL  " + InputPrompt::glyph(ACTION_CANCEL));
}

std::string AstrolabeUI::status_text(InputDevice device, PadKind kind) {
    if (device == InputDevice::TOUCH)
        return "TAP THE MAP: aim \u00b7 FARTHER FROM THE PLANET: more power \u00b7 EXECUTE BURN \u00b7 CANCEL";
    if (device != InputDevice::GAMEPAD) {
        // Named as printed on the keys while they are the defaults, by the bindings after.
        static constexpr const char* REBOUND = "MOUSE or {move_left}/{move_right}: aim burn \u00b7 {move_forward}/{move_back} "
                                               "or WHEEL: power \u00b7 {ui_accept}: execute \u00b7 {ui_cancel}: cancel";
        if (ControlBindings::keys_are_default(REBOUND))
            return "MOUSE or A/D: aim burn \u00b7 W/S or WHEEL: power \u00b7 ENTER: execute \u00b7 ESC: cancel";
        return InputPrompt::format(REBOUND, InputDevice::KEYBOARD, kind);
    }
    return InputPrompt::axis_glyph(PadAxis::LEFT_X, kind) + " aim burn \u00b7 [D-PAD] power \u00b7 " +
           InputPrompt::format("{ui_accept} execute \u00b7 {ui_cancel} cancel", device, kind);
}

void AstrolabeUI::close() {
    if (!open) return;
    open = false;
    _drop_focus();
    hide();
    if (Services* s = Services::get()) s->input_mode().set_mode(Mode::OVERWORLD);
    closed.emit();
}

// ---- the burn -------------------------------------------------------------------------------

double AstrolabeUI::yield() const {
    Services* s = Services::get();
    return 1.0 + (s ? s->save().upgrade_amount("thruster_output") : 0.0) / 100.0;
}

bool AstrolabeUI::can_afford() const {
    Services* s = Services::get();
    return s && s->bus().thruster_fuel() >= BURN_FUEL_COST;
}

glm::dvec2 AstrolabeUI::planned_dv() const {
    return preview_dir * (BURN_THRUST * yield() * (preview_power * MAX_BURN_SECONDS));
}

bool AstrolabeUI::course_is_aligned(const std::optional<glm::dvec2>& dest, glm::dvec2 pos, glm::dvec2 vel) {
    if (!dest) return true;
    return glm::dot(*dest - pos, vel) > 0.0;
}

bool AstrolabeUI::burn_is_aligned(glm::dvec2 dv) const { return course_is_aligned(dest_world, planet_pos, planet_vel + dv); }

double AstrolabeUI::corridor_half_angle() const {
    if (!dest_world) return PI;
    const glm::dvec2 to = *dest_world - planet_pos;
    const double len = glm::length(to);
    if (len <= 0.0) return 0.0;
    const double along = glm::dot(planet_vel, to / len);  // the coast's speed toward the destination
    const double w = BURN_THRUST * yield() * preview_power * MAX_BURN_SECONDS;
    // Aligned when along + w cos(phi) > 0, phi measured from the direction to the destination.
    if (w <= 1e-9) return along > 0.0 ? PI : 0.0;
    const double k = -along / w;
    if (k < -1.0) return PI;
    if (k >= 1.0) return 0.0;
    return std::acos(k);
}

void AstrolabeUI::_on_execute() {
    Services* s = Services::get();
    if (!s) return;
    if (!can_afford()) {
        _status->set_text(format("INSUFFICIENT FUEL \u2014 harvest more Volatile Cores (%d needed)", int(BURN_FUEL_COST)));
        s->sfx().play("hook_invalid");
        return;
    }
    const glm::dvec2 dv = planned_dv();
    const double power = preview_power;
    const glm::dvec2 dir = preview_dir;
    PlanetaryStateBus& bus = s->bus();
    bus.set_thruster_fuel(float(bus.thruster_fuel() - BURN_FUEL_COST));
    planet_vel += dv;
    bus.orbit_changed.emit(glm::vec2(planet_pos), glm::vec2(planet_vel));
    bus.burn_executed.emit(glm::vec2(dv), float(BURN_FUEL_COST));  // judged before this returns
    bus.fire_thruster(0, float(power), glm::vec2(dir));
    _status->set_text(format("BURN EXECUTED \u2014 \u0394v %.0f applied", glm::length(dv)));
    s->sfx().play("burn");
    recompute_paths();
    // A finger has no cancel key at hand: a map opened by touch gives the view back by itself.
    if (_touch_opened && open && Input::get().last_device() == InputDevice::TOUCH) close();
}

void AstrolabeUI::recompute_paths() {
    ++_recomputes;
    if (!sim) {
        _coast.clear();
        _burn.clear();
        return;
    }
    _coast = sim->predict(planet_pos, planet_vel, HORIZON_SECONDS);
    _burn = sim->predict(planet_pos, planet_vel, HORIZON_SECONDS, preview_dir * (BURN_THRUST * yield()),
                         preview_power * MAX_BURN_SECONDS);
    _find_corridor_reopening();
}

// Whether a full-power burn can align now, and otherwise when, along the coasting
// forecast, it can again (velocities from the forecast's central differences).
void AstrolabeUI::_find_corridor_reopening() {
    const double full = BURN_THRUST * yield() * MAX_BURN_SECONDS;
    auto aligns = [&](glm::dvec2 p, glm::dvec2 v) {
        if (!dest_world) return true;
        const glm::dvec2 to = *dest_world - p;
        const double len = glm::length(to);
        return len > 0.0 && glm::dot(v, to / len) + full > 0.0;
    };
    _full_power_aligns = aligns(planet_pos, planet_vel);
    _corridor_reopens_in = -1.0;
    if (_full_power_aligns) return;
    for (size_t i = 1; i + 1 < _coast.size(); ++i)
        if (aligns(_coast[i], (_coast[i + 1] - _coast[i - 1]) / (2.0 * OrbitalSim::FIXED_DT))) {
            _corridor_reopens_in = double(i) * OrbitalSim::FIXED_DT;
            return;
        }
}

// ---- per frame ------------------------------------------------------------------------------

void AstrolabeUI::process(double dt) {
    if (!sim) return;
    Services* s = Services::get();
    if (s && !s->input_mode().is_astrolabe()) {
        _accum += dt;
        while (_accum >= OrbitalSim::FIXED_DT) {
            _accum -= OrbitalSim::FIXED_DT;
            std::tie(planet_pos, planet_vel) = OrbitalSim::step(planet_pos, planet_vel, sim->wells, OrbitalSim::FIXED_DT);
            s->bus().orbital_stepped.emit(glm::vec2(planet_pos), glm::vec2(planet_vel));
        }
    }
    if (!open) return;
    // A pad's left stick points the burn, as the mouse does.
    const glm::vec2 stick = Input::get().pad_stick(false);
    if (glm::length(stick) >= Gamepad::STICK_DEADZONE) preview_dir = glm::normalize(glm::dvec2(stick));
    if (std::fabs(preview_power - _last_power) > POWER_EPSILON || !_last_dir ||
        angle_between(preview_dir, *_last_dir) > AIM_EPSILON) {
        _last_power = preview_power;
        _last_dir = preview_dir;
        recompute_paths();
    }
    _refresh_lines();
}

void AstrolabeUI::_refresh_lines() {
    Services* s = Services::get();
    const float fuel = s ? s->bus().thruster_fuel() : 0.0f;
    const float fuel_max = s ? s->bus().thruster_fuel_max : 0.0f;
    _fuel->set_text(format("THRUSTER FUEL: %d / %d   \u00b7   BURN COST: %d", int(fuel), int(fuel_max), int(BURN_FUEL_COST)));
    const glm::dvec2 dv = planned_dv();
    _power->set_text(format("BURN: %d%%  (%.1f s of thrust)   \u00b7   \u0394v \u2248 %.0f", int(std::lround(preview_power * 100.0)),
                            preview_power * MAX_BURN_SECONDS, glm::length(dv)));
    if (!dest_world) {
        _corridor_hint->set_text("");
        return;
    }
    // The corridor is named by its shape where its colour is not green.
    const std::string corridor = SectorArt::corridor_name();
    if (corridor_half_angle() <= 0.0) {
        _corridor_hint->set_color(WARNING);
        if (_full_power_aligns)
            _corridor_hint->set_text("NO AIM REACHES THE " + corridor + " AT THIS POWER \u2014 " + raise_power_text());
        else if (_corridor_reopens_in > 0.0)
            _corridor_hint->set_text(format("THE ORBIT SWINGS BACK TOWARD THE CORRIDOR IN %d s \u2014 CLOSE THE MAP AND LET IT COAST",
                                            int(std::ceil(_corridor_reopens_in))));
        else
            _corridor_hint->set_text("THE ORBIT HAS DRIFTED PAST THE CORRIDOR \u2014 NO BURN CAN ALIGN NOW");
    } else if (burn_is_aligned(dv)) {
        _corridor_hint->set_color(SectorArt::corridor_colour());
        // "Yet" holds only before the first burn: afterwards the tank will not fill again.
        const bool burned = s && s->bus().burn_count > 0;
        _corridor_hint->set_text("AIM INSIDE THE " + corridor +
                                 (can_afford() ? " \u2014 THIS BURN SETS COURSE FOR NEW HEARTH"
                                  : burned     ? " \u2014 TOO LITTLE FUEL FOR ANOTHER BURN"
                                               : " \u2014 NO FUEL FOR A BURN YET"));
    } else {
        _corridor_hint->set_color(WARNING);
        _corridor_hint->set_text("AIM OUTSIDE THE " + corridor + " \u2014 THIS BURN WOULD BE MISALIGNED");
    }
}

// How to raise the power on the device in hand: the key bound to moving forward, the d-pad,
// or for a finger, aiming farther out.
std::string AstrolabeUI::raise_power_text() {
    static constexpr DeviceWording::Text RAISE{"RAISE POWER (W)", "RAISE POWER {move_forward}"};
    const InputDevice device = InputPrompt::device();
    if (device == InputDevice::TOUCH) return "TAP FARTHER FROM THE PLANET";
    if (device == InputDevice::GAMEPAD) return "RAISE POWER " + InputPrompt::pad_glyph(PadButton::DPAD_UP, Input::get().last_pad_kind());
    return DeviceWording::wording(RAISE);
}

// ---- input ----------------------------------------------------------------------------------

void AstrolabeUI::unhandled_input(InputEvent& ev) {
    if (!open) return;
    if (ev.is_action_pressed(ACTION_CANCEL)) {
        ev.handled = true;
        close();
        return;
    }
    if (ev.is_action_pressed(ACTION_ACCEPT)) {
        ev.handled = true;
        _on_execute();
        return;
    }
    switch (ev.type) {
    case InputType::MOUSE_MOTION: _aim_at_screen(ev.position); break;
    case InputType::TOUCH:
        // A finger has no wheel or keys: its distance from the planet sets the power too.
        // Only inside the plot's panel: a tap that misses a button by a little does not re-aim.
        if (!ev.from_mouse && ev.phase != TouchPhase::RELEASE) {
            const glm::vec2 local = _root ? ev.position - _root->global_position() : ev.position;
            if (!_plot.has_point(local)) break;
            _aim_at_screen(ev.position);
            const float reach = glm::length(local - map_to_screen(planet_pos)) / _k;
            preview_power = std::round(std::clamp((reach - TOUCH_POWER_FROM) / TOUCH_POWER_SPAN, 0.0f, 1.0f) * 10.0f) / 10.0;
        }
        break;
    case InputType::MOUSE_BUTTON:
        if (ev.pressed && ev.button == MouseButton::WHEEL_UP) _step_power(0.1);
        if (ev.pressed && ev.button == MouseButton::WHEEL_DOWN) _step_power(-0.1);
        if (ev.is_action_pressed("move_forward")) _step_power(0.1);
        if (ev.is_action_pressed("move_back")) _step_power(-0.1);
        if (ev.is_action_pressed("move_left")) _turn_aim(-AIM_STEP);
        if (ev.is_action_pressed("move_right")) _turn_aim(AIM_STEP);
        break;
    case InputType::KEY:
        // The keys that move the runner forward and back step the power, and those that move
        // it left and right turn the aim, rebound ones too: the keyboard alone plans a burn.
        if (ev.is_action_pressed("move_forward", true)) _step_power(0.1);
        if (ev.is_action_pressed("move_back", true)) _step_power(-0.1);
        if (ev.is_action_pressed("move_left", true)) _turn_aim(-AIM_STEP);
        if (ev.is_action_pressed("move_right", true)) _turn_aim(AIM_STEP);
        break;
    case InputType::PAD_BUTTON:
        if (ev.pressed && ev.pad_button == PadButton::DPAD_UP) _step_power(0.1);
        if (ev.pressed && ev.pad_button == PadButton::DPAD_DOWN) _step_power(-0.1);
        break;
    default: break;
    }
}

void AstrolabeUI::_aim_at_screen(glm::vec2 screen) {
    const glm::vec2 local = _root ? screen - _root->global_position() : screen;
    const glm::dvec2 d = screen_to_map(local) - planet_pos;
    const double len = glm::length(d);
    if (len > 1.0) preview_dir = d / len;
}

void AstrolabeUI::_turn_aim(double radians) {
    // Positive turns clockwise on the screen (its y runs down).
    const double c = std::cos(radians), si = std::sin(radians);
    preview_dir = glm::normalize(glm::dvec2(preview_dir.x * c - preview_dir.y * si, preview_dir.x * si + preview_dir.y * c));
}

void AstrolabeUI::_step_power(double delta) {
    // Kept on the 0.1 grid, so ten steps down from 1.0 land on 0.0 exactly.
    preview_power = std::clamp(std::round((preview_power + delta) * 1000.0) / 1000.0, 0.0, 1.0);
}

// ---- drawing --------------------------------------------------------------------------------

glm::vec2 AstrolabeUI::_screen_size() const { return _root ? _root->size() : glm::vec2(1280.0f, 720.0f); }

// The map's centre sits at the plot panel's centre, view_scale pixels per map unit at
// interface scale 1.
glm::vec2 AstrolabeUI::map_to_screen(glm::dvec2 p) const {
    const glm::vec2 centre = _plot.has_area() ? _plot.center() : _screen_size() * 0.5f;
    return glm::vec2((p - view_center) * (view_scale * _k)) + centre;
}

glm::dvec2 AstrolabeUI::screen_to_map(glm::vec2 s) const {
    const glm::vec2 centre = _plot.has_area() ? _plot.center() : _screen_size() * 0.5f;
    return glm::dvec2(s - centre) / (view_scale * _k) + view_center;
}

void AstrolabeUI::_draw(Canvas& c) {
    if (!open) return;
    const glm::vec2 size = _screen_size();
    c.draw_rect({{0.0f, 0.0f}, size}, Color(0.012f, 0.01f, 0.045f));
    view_center = planet_pos;
    const float k = float(view_scale * _k);
    // The plot's panel: a backing of its own, and nothing of the plot outside it, so the
    // orbits never run through the lines, the buttons or the subtitles.
    const float radius = std::round(10.0f * _k);
    c.draw_rounded_rect(_plot, CornerRadii(radius), Color(0.025f, 0.04f, 0.1f));
    c.draw_rounded_border(_plot, CornerRadii(radius), SideWidths(1.0f), Color(0.35f, 0.55f, 0.8f, 0.35f));
    c.push_clip(_plot);

    if (sim)
        for (const OrbitalSim::Well& w : sim->wells) {
            const glm::vec2 p = map_to_screen(w.pos);
            const float r = float(w.radius) * k;
            if (w.kind == "gas_giant") {
                c.draw_disc(p, std::max(r, 8.0f), Color(0.85f, 0.62f, 0.3f));
                c.draw_circle(p, std::max(r * 1.6f, 12.0f), Color(0.9f, 0.8f, 0.6f, 0.35f), 1.5f);
                c.draw_circle(p, std::max(r * 3.0f, 20.0f), Color(0.85f, 0.62f, 0.3f, 0.18f), 1.0f);
            } else if (w.kind == "black_hole") {
                c.draw_disc(p, std::max(r, 7.0f), Color(0.05f, 0.0f, 0.08f));
                c.draw_circle(p, std::max(r * 2.0f, 14.0f), Color(1.0f, 0.45f, 0.2f, 0.5f), 2.5f);
            } else if (w.kind == "star") {
                c.draw_disc(p, std::max(r, 10.0f), Color(1.0f, 0.85f, 0.4f));
                c.draw_circle(p, std::max(r * 2.2f, 16.0f), Color(1.0f, 0.85f, 0.4f, 0.3f), 2.0f);
            }
        }

    const glm::vec2 planet = map_to_screen(planet_pos);
    if (dest_world) {
        const glm::vec2 d = map_to_screen(*dest_world);
        const Color mark = destination_colour();
        c.draw_circle(d, 26.0f, mark.with_alpha(0.8f), 2.0f);
        c.draw_circle(d, 34.0f, mark.with_alpha(0.3f), 1.0f);
        if (const Font* f = _title->font()) {
            const TextStyle st = map_text(MenuStyle::font_px(13.0f, _k), destination_label_colour().with_alpha(0.9f));
            const glm::vec2 ts = f->layout("NEW HEARTH", st.layout_options()).size;
            c.draw_text(*f, d + glm::vec2(-ts.x * 0.5f, 52.0f - ts.y * 0.5f), "NEW HEARTH", st);
        }
        _draw_corridor(c, planet);
    }

    auto draw_path = [&](const std::vector<glm::dvec2>& path, float width, Color col) {
        if (path.size() <= 1) return;
        _screen_pts.resize(path.size());
        for (size_t i = 0; i < path.size(); ++i) _screen_pts[i] = map_to_screen(path[i]);
        c.draw_polyline(_screen_pts, col, width);
    };
    draw_path(_coast, 2.5f, Color(0.35f, 0.55f, 0.8f, 0.4f));
    draw_path(_burn, 4.0f, Color(0.2f, 0.95f, 1.0f, 0.9f));

    c.draw_disc(planet, 11.0f, Color(0.25f, 0.65f, 1.0f));
    c.draw_disc(planet, 7.0f, Color(0.4f, 0.85f, 1.0f));
    const double speed = glm::length(planet_vel);
    if (speed > 0.1) draw_arrow(c, planet, glm::vec2(planet_vel / speed), 34.0f, 2.0f, Color(1.0f, 0.9f, 0.4f, 0.9f));

    const bool affordable = can_afford();
    const glm::vec2 dir(preview_dir);
    const float len = 30.0f + float(preview_power) * 46.0f;
    draw_arrow(c, planet, dir, len, 3.0f, affordable ? Color(0.3f, 1.0f, 0.6f, 0.95f) : Color(1.0f, 0.35f, 0.3f, 0.95f));
    if (!affordable)
        if (const Font* f = _title->font()) {
            c.draw_text(*f, planet + dir * (len + 8.0f) + glm::vec2(4.0f, -8.0f), "NO FUEL",
                        map_text(MenuStyle::font_px(12.0f, _k), Color(1.0f, 0.4f, 0.35f)));
        }
    c.pop_clip();
}

// The burn directions the core loop will judge aligned at this power: a green fan around the
// planet (reaching just past the burn arrow's tip) and a dashed line toward New Hearth.
void AstrolabeUI::_draw_corridor(Canvas& c, glm::vec2 planet) {
    const Color CORRIDOR = SectorArt::corridor_colour();
    const glm::dvec2 to = *dest_world - planet_pos;
    if (glm::length(to) <= 0.0) return;
    const float base = float(angle_of(to));
    const glm::vec2 u(std::cos(base), std::sin(base));
    // Dashes toward the destination, as far as it or the screen's edge.
    const glm::vec2 dest = map_to_screen(*dest_world);
    const float dist = glm::length(dest - planet);
    for (float t = 20.0f; t < std::min(dist - 30.0f, 1600.0f); t += 22.0f)
        c.draw_line(planet + u * t, planet + u * (t + 11.0f), CORRIDOR.with_alpha(0.32f), 2.0f);
    // New Hearth beyond the panel's edge: a marker where the line leaves the panel.
    const glm::vec2 lo = _plot.position, hi = _plot.end();
    const float inset = 44.0f;
    if (dest.x < lo.x + inset || dest.y < lo.y + inset || dest.x > hi.x - inset || dest.y > hi.y - inset) {
        float reach = 1e9f;
        if (u.x > 1e-4f) reach = std::min(reach, (hi.x - inset - planet.x) / u.x);
        if (u.x < -1e-4f) reach = std::min(reach, (lo.x + inset - planet.x) / u.x);
        if (u.y > 1e-4f) reach = std::min(reach, (hi.y - inset - planet.y) / u.y);
        if (u.y < -1e-4f) reach = std::min(reach, (lo.y + inset - planet.y) / u.y);
        if (reach > 0.0f && reach < 1e8f) {
            const glm::vec2 at = planet + u * reach;
            const glm::vec2 r(-u.y, u.x);
            const glm::vec2 tri[3] = {at + u * 12.0f, at - u * 7.0f + r * 9.0f, at - u * 7.0f - r * 9.0f};
            c.draw_polygon(tri, CORRIDOR.with_alpha(0.9f));
            if (const Font* f = _title->font()) {
                const TextStyle st = map_text(MenuStyle::font_px(13.0f, _k), destination_label_colour().with_alpha(0.95f));
                const std::string label = format("NEW HEARTH  %.0f", glm::length(*dest_world - planet_pos));
                const glm::vec2 ts = f->layout(label, st.layout_options()).size;
                // Beside the marker, kept inside the panel, on a backing of its own.
                glm::vec2 pos = at - u * 26.0f - ts * 0.5f + r * (u.x > 0.0f ? -18.0f : 18.0f);
                pos = glm::clamp(pos, lo + glm::vec2(8.0f), glm::max(lo + glm::vec2(8.0f), hi - ts - glm::vec2(8.0f)));
                c.draw_rounded_rect(Rect2(pos, ts).grown(4.0f * _k, 2.0f * _k, 4.0f * _k, 2.0f * _k), CornerRadii(4.0f * _k),
                                    Color(0.012f, 0.01f, 0.045f, 0.8f));
                c.draw_text(*f, pos, label, st);
            }
        }
    }

    const double half = corridor_half_angle();
    if (half <= 0.0) return;
    const float reach = 30.0f + float(preview_power) * 46.0f + 18.0f;
    const float a = float(std::min(half, PI));
    const int segs = std::max(6, int(a / 0.08f));
    _screen_pts.clear();
    _screen_pts.push_back(planet);
    for (int i = 0; i <= segs; ++i) {
        const float ang = base - a + 2.0f * a * float(i) / float(segs);
        _screen_pts.push_back(planet + glm::vec2(std::cos(ang), std::sin(ang)) * reach);
    }
    if (a >= float(PI) - 1e-4f) {
        c.draw_circle(planet, reach, CORRIDOR.with_alpha(0.55f), 1.5f);
        c.draw_disc(planet, reach, CORRIDOR.with_alpha(0.08f));
        return;
    }
    c.draw_polygon(_screen_pts, CORRIDOR.with_alpha(0.13f));
    c.draw_polyline(_screen_pts, CORRIDOR.with_alpha(0.6f), 1.5f, true);
}

} // namespace kel::game
