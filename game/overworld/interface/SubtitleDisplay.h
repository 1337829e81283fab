// The overworld's subtitles ("SubtitleDisplay", scene scenes/ui/SubtitleDisplay):
// every radio_line of the state bus is queued and shown in turn, speaker name
// tinted in the speaker's colour above the line, 3.3 s each (0.2 s fade in,
// 3.0 s on its "Timer", 0.3 s fade out). Runs through the pause. While the touch controls
// ("TouchControls") are shown the box narrows to the room between them.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"

#include <deque>
#include <memory>
#include <string>

namespace kel {
class Control;
class Label;
class TimerNode;
class Tween;
}

namespace kel::game {

class TouchControls;

class SubtitleDisplay : public CanvasLayerNode {
public:
    static constexpr const char* SCENE = "scenes/ui/SubtitleDisplay";
    static constexpr int LAYER = 22;             ///< above the HUD and the Astrolabe, below the pause menu
    static constexpr double FADE_IN = 0.2;       ///< seconds
    static constexpr double HOLD = 3.0;          ///< seconds on the Timer
    static constexpr double FADE_OUT = 0.3;      ///< seconds
    /// The box's top and bottom, px above the window's bottom at interface scale 1 (the box
    /// grows upward past its top for a long line).
    static constexpr float BOX_TOP = 180.0f;
    static constexpr float BOX_BOTTOM = 134.0f;

    SubtitleDisplay();
    /// The prepared scene, or a plain built-in layout when it cannot be loaded.
    static std::unique_ptr<SubtitleDisplay> instantiate();

    static const char* speaker_name(int speaker);  ///< "???" for an unknown index
    static Color speaker_color(int speaker);       ///< white for an unknown index

    bool is_showing() const { return _is_showing; }
    size_t queued() const { return _line_queue.size(); }
    /// Opacity of the subtitle box now (0 transparent .. 1 shown).
    float opacity() const;
    Label* speaker_label() const { return _speaker; }
    Label* line_label() const { return _line; }

protected:
    void ready() override;
    void notification(Notification what) override;
    void process(double dt) override;

private:
    struct Line {
        int speaker;
        std::string text;
    };
    void _on_radio_line(int speaker, const std::string& text);
    void _show_next();
    void _fade(float to, double seconds, bool then_next);
    void _fit();

    std::deque<Line> _line_queue;
    bool _is_showing = false;
    Control* _box = nullptr;
    Label* _speaker = nullptr;
    Label* _line = nullptr;
    TimerNode* _timer = nullptr;
    std::shared_ptr<Tween> _tween;
    int _speaker_px = 16, _line_px = 20;  // font sizes at interface scale 1
    NodeRef<TouchControls> _touch;        // the screen's touch controls, when it has them
    bool _touch_looked = false;
    float _touch_margin = 0.0f;           // what the touch controls cover at each side, pixels
};

} // namespace kel::game
