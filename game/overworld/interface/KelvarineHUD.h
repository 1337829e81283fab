// The overworld's heads-up display ("KelvarineHUD", scene scenes/ui/KelvarineHUD,
// overlay layer 20): core heat bar, cores and fuel, the phase line, the
// objective, the prompt, the crosshair, the freeze countdown, the navigation
// line, the kept upgrades, the objective compass and the chrono-rewind
// effect. Listens to the state bus and the input mode; hidden while the
// Astrolabe is open. Laid out at 1280 x 720 and zoomed to the window.
#pragma once

#include "engine/gfx/Color.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"

#include <memory>
#include <string>

namespace kel {
class ColorRect;
class Control;
class Label;
class PanelContainer;
}

namespace kel::game {

class ObjectiveCompass;

class KelvarineHUD : public CanvasLayerNode {
public:
    static constexpr const char* SCENE = "scenes/ui/KelvarineHUD";
    static constexpr int LAYER = 20;
    static constexpr Color PANEL_BG{0.03f, 0.05f, 0.1f, 0.72f};
    static constexpr Color PANEL_BORDER{1.0f, 0.72f, 0.35f, 0.3f};
    static constexpr float CORNER_RADIUS = 6.0f;
    static constexpr double CHRONO_SECONDS = 1.6;  ///< length of the rewind effect
    static constexpr double HOOK_HINT_SECONDS = 1.5;  ///< a refused heat-hook's reason shows this long

    KelvarineHUD();
    /// The prepared scene (with its "ChronoOverlay"), or the HUD without the effect.
    static std::unique_ptr<KelvarineHUD> instantiate();

    bool thermal_shown_warned = false;
    double _chrono_t = 0.0;
    bool _chrono_active = false;

    Label* label(const std::string& name) const;
    static constexpr float HEAT_LOW = 0.5f;       ///< at or under this share the heat is low
    static constexpr float HEAT_CRITICAL = 0.3f;  ///< at or under this share it is critical

    /// The heat bar's value (0 .. 100), its tint and the band's name beside the caption
    /// ("" while the heat is high, "LOW", "CRITICAL").
    float heat() const { return _heat; }
    Color heat_color() const;
    const char* heat_state() const;
    ObjectiveCompass* compass() const { return _compass; }
    /// "rewind_progress" last given to the ChronoOverlay.
    float rewind_progress() const { return _rewind_progress; }

protected:
    void ready() override;
    void process(double dt) override;
    void notification(Notification what) override;

private:
    void _build();
    void _fit();
    void _set_objective(const std::string& text);
    void _set_objective_text(const std::string& text);
    float canvas_area_width() const;
    void _set_prompt(const std::string& text);
    void _set_prompt_text(const std::string& text);
    void _on_thermal(float v);
    void _set_phase_text(const char* line);
    void _on_phase(int old_phase, int new_phase);
    void _on_aim(const std::string& state);
    void _on_mode(int old_mode, int new_mode);
    void _start_chrono();
    void _refresh_frame();
    Node* _loop() const;

    Control* _status_panel = nullptr;
    Control* _column = nullptr;
    Label* _caption = nullptr;
    Label* _heat_state = nullptr;
    Control* _heat_bar = nullptr;
    Label* _cores = nullptr;
    Label* _fuel = nullptr;
    Label* _phase = nullptr;
    PanelContainer* _objective_panel = nullptr;
    Label* _objective = nullptr;
    Label* _countdown = nullptr;
    Label* _nav = nullptr;
    PanelContainer* _prompt_panel = nullptr;
    Label* _prompt = nullptr;
    Label* _crosshair = nullptr;
    Label* _hook_hint = nullptr;
    double _hook_hint_left = 0.0;
    Label* _kept = nullptr;
    Label* _cryo = nullptr;     // what the cryo boost grants, while it lasts
    double _cryo_left = 0.0;
    ColorRect* _chrono = nullptr;
    ObjectiveCompass* _compass = nullptr;
    float _heat = 100.0f;
    float _rewind_progress = 0.0f;
    mutable Node* _loop_node = nullptr;
    mutable std::weak_ptr<void> _loop_life;
    std::string _scratch;
    std::string _held_objective, _held_prompt;  // kept while the Astrolabe is open
    bool _objective_arrived = false, _prompt_arrived = false;
};

} // namespace kel::game
