#include "game/overworld/interface/SubtitleDisplay.h"

#include "engine/core/SceneLoader.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Label.h"
#include "game/menus/MenuStyle.h"
#include "engine/input/Input.h"
#include "game/overworld/interface/TouchControls.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/SubtitleOptions.h"
#include "engine/ui/Containers.h"
#include "engine/ui/StyleBox.h"

#include <cmath>

namespace kel::game {

namespace {

struct SpeakerLook {
    const char* name;
    Color color;
};
constexpr SpeakerLook SPEAKERS[] = {
    {"Dr. Aris Vane", {1.0f, 0.7f, 0.2f}},
    {"Commander Slate", {0.5f, 0.7f, 1.0f}},
    {"High Priestess Vespera", {0.8f, 0.3f, 0.8f}},
    {"Core Runner", {0.4f, 1.0f, 0.6f}},
    {"System", {0.6f, 0.8f, 1.0f}},
};

} // namespace

SubtitleDisplay::SubtitleDisplay() : CanvasLayerNode("SubtitleDisplay", LAYER) {
    set_process_mode(ProcessMode::ALWAYS);
}

std::unique_ptr<SubtitleDisplay> SubtitleDisplay::instantiate() {
    std::unique_ptr<Node> n = SceneLoader::load(SCENE);
    if (auto* s = dynamic_cast<SubtitleDisplay*>(n.get())) {
        n.release();
        return std::unique_ptr<SubtitleDisplay>(s);
    }
    return std::make_unique<SubtitleDisplay>();
}

const char* SubtitleDisplay::speaker_name(int speaker) {
    return speaker >= 0 && speaker < int(std::size(SPEAKERS)) ? SPEAKERS[speaker].name : "???";
}

Color SubtitleDisplay::speaker_color(int speaker) {
    return speaker >= 0 && speaker < int(std::size(SPEAKERS)) ? SPEAKERS[speaker].color : Color::white();
}

float SubtitleDisplay::opacity() const { return _box ? _box->opacity() : 0.0f; }

void SubtitleDisplay::ready() {
    set_layer(LAYER);
    _box = find<Control>("SubtitleBox");
    _speaker = find<Label>("SpeakerLabel");
    _line = find<Label>("LineLabel");
    // Without its scene the display still works, in a plain layout.
    if (!_box) {
        _box = make<Control>("SubtitleBox");
        _box->set_preset(Preset::CENTER_BOTTOM);
        _box->set_mouse_filter(MouseFilter::IGNORE);
    }
    if (!_speaker) _speaker = _box->make<Label>("SpeakerLabel");
    if (!_line) _line = _box->make<Label>("LineLabel");
    _speaker_px = _speaker->font_size();
    _line_px = _line->font_size();
    _box->set_opacity(0.0f);
    _apply_options();
    SubtitleOptions::changed().connect(this, [this] { _apply_options(); });
    // A pad picked up mid-line: the line on screen names the buttons in hand.
    Input::get().device_changed.connect(this, [this] {
        const auto* radio = _is_showing && tree() ? tree()->find<AudioIntegrator>(AudioIntegrator::NAME) : nullptr;
        if (radio && radio->current() && !radio->current()->pad.empty())
            _line->set_text(AudioIntegrator::worded(*radio->current()));
    });
    if (Services* s = Services::get()) {
        s->bus().radio_line.connect(this, &SubtitleDisplay::_on_radio_line);
        s->bus().radio_line_ended.connect(this, [this] { _on_line_ended(); });
    }
}

void SubtitleDisplay::_apply_options() {
    const SubtitleOptions o = SubtitleOptions::read(Services::get() ? &Services::get()->save() : nullptr);
    _shown_option = o.shown;
    _size_step = o.size;
    if (auto* panel = dynamic_cast<PanelContainer*>(_box))
        if (auto* flat = dynamic_cast<StyleBoxFlat*>(panel->style())) {
            flat->bg_color.a = o.background;
            // No box at all: no border or shadow either, only the outlined text.
            flat->border_color.a = o.background > 0.0f ? 0.25f : 0.0f;
            flat->shadow_color.a = o.background * 0.45f;
        }
    _box->set_visible(_shown_option);
    _fit();
}

void SubtitleDisplay::notification(Notification what) {
    CanvasLayerNode::notification(what);
    if (what == Notification::WINDOW_RESIZED) _fit();
}

// Text is laid out at the window's interface scale, so it stays sharp and
// inside an 800 x 600 window.
float SubtitleDisplay::_scale() const { return tree() ? MenuStyle::hud_scale(tree()->viewport_size()) : 1.0f; }

int SubtitleDisplay::_speaker_font_px(float k) const {
    const float size = SubtitleOptions::SIZE_SCALE[std::clamp(_size_step, 0, SubtitleOptions::SIZE_STEPS - 1)];
    return MenuStyle::font_px(float(_speaker_px) * std::max(1.0f, size * 0.9f), k);
}

int SubtitleDisplay::_line_font_px(float k) const {
    const float size = SubtitleOptions::SIZE_SCALE[std::clamp(_size_step, 0, SubtitleOptions::SIZE_STEPS - 1)];
    return MenuStyle::font_px(float(_line_px) * size, k);
}

// Worked out from the fonts and the box's own margins, not from the box as it stands: the
// answer must not depend on whether a line is up, or on which layer refits first.
float SubtitleDisplay::room_for(int lines) const {
    const float k = _scale();
    float room = std::round(BOX_BOTTOM * k);
    if (!_speaker || !_line) return room;
    if (auto* panel = dynamic_cast<const PanelContainer*>(_box))
        if (const StyleBox* style = panel->style()) room += style->margin_top() + style->margin_bottom();
    if (const auto* column = _box ? _box->find<VBox>("SubtitleLines") : nullptr) room += float(column->separation());
    if (const Font* f = _speaker->font()) room += std::ceil(f->line_height(_speaker_font_px(k)));
    if (const Font* f = _line->font()) room += float(std::max(1, lines)) * f->line_height(_line_font_px(k));
    return std::ceil(room);
}

void SubtitleDisplay::_fit() {
    if (!tree() || !_speaker || !_line) return;
    const float k = _scale();
    const float size = SubtitleOptions::SIZE_SCALE[std::clamp(_size_step, 0, SubtitleOptions::SIZE_STEPS - 1)];
    _speaker->set_font_size(_speaker_font_px(k));
    _line->set_font_size(_line_font_px(k));
    // Larger text takes a wider box before it wraps, within the window.
    float w = std::min(tree()->viewport_size().x * 0.92f, 720.0f * k * std::max(1.0f, size));
    if (_touch_margin > 0.0f) w = std::min(w, std::max(tree()->viewport_size().x - 2.0f * _touch_margin, 240.0f * k));
    _line->set_custom_minimum_size({w - 40.0f * k, 0.0f});
    // Bottom centre, above the HUD's prompt line and the Astrolabe's buttons, at the same
    // interface scale as they are (fixed pixels let the scaled prompt reach into the box);
    // grows upward with a wrapped line.
    _box->set_anchors(0.5f, 1.0f, 0.5f, 1.0f);
    _box->set_grow(GrowDirection::BOTH, GrowDirection::BEGIN);
    _box->set_offsets(-w * 0.5f, -std::round(BOX_TOP * k), w * 0.5f, -std::round(BOX_BOTTOM * k));
}

void SubtitleDisplay::process(double) {
    // Looked up once, on the first frame, when the whole screen is in the tree.
    if (!_touch_looked && tree()) {
        _touch_looked = true;
        _touch = tree()->find<TouchControls>(TouchControls::NAME);
    }
    const TouchControls* touch = _touch.get();
    const float margin = touch ? touch->side_margin() : 0.0f;
    if (margin == _touch_margin) return;
    _touch_margin = margin;
    _fit();
}

void SubtitleDisplay::_on_radio_line(int speaker, const std::string& text) {
    _is_showing = true;
    _speaker->set_text(speaker_name(speaker));
    _speaker->set_color(speaker_color(speaker));
    _line->set_text(text);
    _fade(1.0f, FADE_IN);
}

void SubtitleDisplay::_on_line_ended() {
    if (!_is_showing) return;
    _is_showing = false;
    _fade(0.0f, FADE_OUT);
}

void SubtitleDisplay::_fade(float to, double seconds) {
    if (_tween) _tween->kill();
    if (!tree()) return;
    _tween = tree()->create_tween(this);
    _tween->set_process_always(true);
    Control* box = _box;
    _tween->tween_method<float>([box](float a) { box->set_opacity(a); }, box->opacity(), to, seconds);
}

} // namespace kel::game
