// The full-window frost of the 2D screens, drawn by shaders/frost_vignette: ice grown in
// from the window's edges ("frost"), a heat-warning flash of the edges ("pulse") and a
// darkening that draws the eye to the middle ("focus").
//
// The shader is costly and most of the window holds none of its ice, so the rect is drawn
// in parts: the shader runs on the border band the ice and the flash can reach (a bound
// that follows from the shader's own terms) and in the window's rounded corners; the
// middle, where only the faint cold haze and the focus darkening remain, is a grid of
// vertex colours holding the shader's own values there. The picture is the shader's.
#pragma once

#include "engine/gfx/Shader.h"
#include "engine/ui/Control.h"

#include <glm/vec2.hpp>

namespace kel::game {

class FrostVignette final : public Control {
public:
    static constexpr const char* SHADER = "shaders/frost_vignette";

    explicit FrostVignette(std::string name = "FrostVignette");

    /// 0 ... 1: frozen edges.
    void set_frost(float v);
    /// 0 ... 1: heat-warning flash.
    void set_pulse(float v);
    /// 0 ... 1: darkened edges.
    void set_focus(float v);
    float frost() const { return _frost; }
    float pulse() const { return _pulse; }
    float focus() const { return _focus; }
    const MaterialRef& material() const { return _material; }

    /// Pixels in from the window's edges beyond which the shader draws only haze and focus
    /// (0: no ice and no flash anywhere), for a window of `size`.
    static float reach(float frost, float pulse, glm::vec2 size);
    /// The corner radius of the window's rounded frost edge, px.
    static float corner_radius(glm::vec2 size);
    /// What the shader draws at `local` (px inside a window of `size`) beyond the reach:
    /// the haze under the focus darkening, straight alpha.
    static Color middle_color(glm::vec2 local, glm::vec2 size, float frost, float focus);

    void draw(Canvas& canvas) override;

private:
    void _draw_middle(Canvas& canvas, const Rect2& area) const;

    MaterialRef _material;
    float _frost = 0.0f, _pulse = 0.0f, _focus = 0.0f;
};

} // namespace kel::game
