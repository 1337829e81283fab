// The overworld's subtitles ("SubtitleDisplay", scene scenes/ui/SubtitleDisplay): the line
// the radio is saying, from its radio_line on the state bus to its radio_line_ended, the
// speaker's name in the speaker's colour above it. The radio says one line at a time, so a
// new line replaces the one shown. Follows the subtitle options (shown, size, background).
// Runs through the pause. While the touch controls ("TouchControls") are shown the box
// narrows to the room between them.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"

#include <memory>
#include <string>

namespace kel {
class Control;
class Label;
class Tween;
}

namespace kel::game {

class TouchControls;

class SubtitleDisplay : public CanvasLayerNode {
public:
    static constexpr const char* SCENE = "scenes/ui/SubtitleDisplay";
    static constexpr int LAYER = 22;             ///< above the HUD and the Astrolabe, below the pause menu
    static constexpr double FADE_IN = 0.12;      ///< seconds
    static constexpr double FADE_OUT = 0.15;     ///< seconds, once the line has been said
    /// The box's top and bottom, px above the window's bottom at interface scale 1 (the box
    /// grows upward past its top for a long line).
    static constexpr float BOX_TOP = 180.0f;
    static constexpr float BOX_BOTTOM = 134.0f;

    SubtitleDisplay();
    /// The prepared scene, or a plain built-in layout when it cannot be loaded.
    static std::unique_ptr<SubtitleDisplay> instantiate();

    static const char* speaker_name(int speaker);  ///< "???" for an unknown index
    static Color speaker_color(int speaker);       ///< white for an unknown index

    /// A line is up (from its start to its end, whatever the fades show).
    bool is_showing() const { return _is_showing; }
    /// Opacity of the subtitle box now (0 transparent .. 1 shown).
    float opacity() const;
    Label* speaker_label() const { return _speaker; }
    Label* line_label() const { return _line; }
    /// How far above the window's bottom the box reaches, pixels, when it holds a speaker
    /// and `lines` lines of text, at the window's size and the chosen text size: what a
    /// screen keeps free under its own content (the Astrolabe's plot) for a line of the radio.
    float room_for(int lines) const;

protected:
    void ready() override;
    void notification(Notification what) override;
    void process(double dt) override;

private:
    void _on_radio_line(int speaker, const std::string& text);
    void _on_line_ended();
    void _fade(float to, double seconds);
    void _fit();
    void _apply_options();
    float _scale() const;
    int _speaker_font_px(float k) const;
    int _line_font_px(float k) const;

    bool _is_showing = false;
    bool _shown_option = true;
    int _size_step = 1;
    Control* _box = nullptr;
    Label* _speaker = nullptr;
    Label* _line = nullptr;
    std::shared_ptr<Tween> _tween;
    int _speaker_px = 16, _line_px = 20;  // font sizes at interface scale 1
    NodeRef<TouchControls> _touch;        // the screen's touch controls, when it has them
    bool _touch_looked = false;
    float _touch_margin = 0.0f;           // what the touch controls cover at each side, pixels
};

} // namespace kel::game
