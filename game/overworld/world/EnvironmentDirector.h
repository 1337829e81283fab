// EnvironmentDirector ("EnvironmentDirector"): turns the solar distance of the state bus (how
// far the planet has drifted from its dying sun, 0..1) into the world's light: the sun's
// energy, colour and elevation, the ambient light, the fog, the glow and the exposure, so the
// slice goes from a warm day to a cold blue dusk. It works on two siblings in the level
// scene: the sun "SunLight" and the world environment (the first WorldEnvironment beside it).
//
// Every table has three stops, for s = 0, 0.5 and 1; between them values are blended
// linearly (colours per channel). The look is re-applied only when s has moved by more than
// APPLY_EPSILON since it was last applied, so a per-frame drain of the bus costs nothing.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/gfx/Color.h"
#include "engine/scene3d/Node3D.h"

#include <array>

namespace kel {
class DirectionalLight3D;
class WorldEnvironment;
}

namespace kel::game {

class EnvironmentDirector : public Node3D {
public:
    static constexpr const char* NAME = "EnvironmentDirector";
    static constexpr const char* SKY_SHADER = "shaders/kelvarine_sky";
    static constexpr float APPLY_EPSILON = 0.002f;

    template <class T>
    using Stops = std::array<T, 3>;  ///< at s = 0, 0.5, 1
    static constexpr Stops<float> SUN_ENERGY{2.6f, 1.15f, 0.55f};
    static constexpr Stops<Color> SUN_COLOR{Color(1.0f, 0.93f, 0.8f), Color(1.0f, 0.55f, 0.3f), Color(0.42f, 0.6f, 1.0f)};
    static constexpr Stops<float> SUN_PITCH{38.0f, 24.0f, 22.0f};  ///< sun elevation, degrees
    static constexpr Stops<Color> AMB_COLOR{Color(0.58f, 0.52f, 0.44f), Color(0.36f, 0.32f, 0.42f), Color(0.3f, 0.38f, 0.58f)};
    static constexpr Stops<float> AMB_ENERGY{1.0f, 0.55f, 0.85f};
    static constexpr Stops<float> FOG_DENSITY{0.01f, 0.017f, 0.028f};  ///< per metre
    static constexpr Stops<Color> FOG_ALBEDO{Color(0.85f, 0.66f, 0.5f), Color(0.45f, 0.36f, 0.56f), Color(0.34f, 0.44f, 0.7f)};
    static constexpr Stops<float> GLOW_INT{0.7f, 0.9f, 1.2f};
    static constexpr Stops<float> EXPOSURE{1.0f, 1.05f, 1.4f};

    // The fixed part of the look, set once on creation.
    static constexpr float INITIAL_EXPOSURE = 1.05f;
    static constexpr float GLOW_INTENSITY = 0.8f;
    static constexpr float GLOW_STRENGTH = 1.05f;
    static constexpr float GLOW_BLOOM = 0.08f;
    static constexpr float GLOW_THRESHOLD = 1.0f;
    static constexpr float CONTRAST = 1.06f;
    static constexpr float SATURATION = 1.1f;
    static constexpr float SHADOW_DISTANCE = 70.0f;  ///< metres
    // The grade keeps colour through the drift: it takes much of the light's tint back out
    // (the sun's shift still reads, the actors' colours survive it), tone maps colours whole
    // rather than bleaching them, lights the shaded side from the sky and gives edges a rim.
    static constexpr float WHITE_BALANCE = 0.55f;
    static constexpr float KEEP_HUE = 0.6f;
    static constexpr float SKY_FILL = 0.7f;
    static constexpr Stops<Color> RIM_COLOR{Color(1.0f, 0.82f, 0.62f), Color(0.95f, 0.6f, 0.75f), Color(0.6f, 0.78f, 1.0f)};
    static constexpr Stops<float> RIM_ENERGY{0.5f, 0.7f, 1.1f};

    /// The nine driven values at one solar distance.
    struct Look {
        float sun_energy;
        Color sun_color;
        float sun_pitch;  ///< degrees
        Color ambient_color;
        float ambient_energy;
        float fog_density;
        Color fog_color;
        float glow_intensity;
        float exposure;
    };
    /// The tables blended at s (clamped to 0..1).
    static Look look_at(float s);

    EnvironmentDirector();
    ~EnvironmentDirector() override;

    /// The solar distance last applied (-1 before the first).
    float last_applied() const { return _last_s; }
    /// Sets the nine values for s now.
    void apply(float s);

    DirectionalLight3D* sun() const { return _sun.get(); }
    WorldEnvironment* environment() const { return _env.get(); }

protected:
    void ready() override;
    void process(double dt) override;

private:
    void _find_siblings();
    void _fixed_settings();

    NodeRef<DirectionalLight3D> _sun;
    NodeRef<WorldEnvironment> _env;
    float _last_s = -1.0f;
};

} // namespace kel::game
