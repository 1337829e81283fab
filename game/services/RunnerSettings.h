// The look settings the settings panel sets directly on the running "CoreRunner": the
// runner derives from this and reads the fields whenever it turns its camera.
#pragma once

namespace kel::game {

struct RunnerSettings {
    virtual ~RunnerSettings() = default;

    double mouse_sensitivity = 0.0022;  ///< radians of turn per pixel of mouse motion
    bool invert_y = false;              ///< mouse up looks down
    bool reduced_motion = false;        ///< no camera shake or zoom kicks
    bool camera_shake = true;           ///< the camera shakes on hits and blasts
    bool sprint_toggle = false;         ///< a press of "sprint" starts or stops it, no holding
};

} // namespace kel::game
