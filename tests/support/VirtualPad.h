// A gamepad plugged into a headless test app through SDL's virtual joystick: it turns
// the app's pads on, and its buttons and sticks reach the game as SDL game-controller
// events on the following frames, exactly as a real pad's would.
#pragma once

#include "engine/core/InputEvent.h"
#include "support/AppHarness.h"

#include <glm/vec2.hpp>

namespace kel::test {

class VirtualPad {
public:
    /// Plugs in a pad of this family (it shows up on the next frame).
    explicit VirtualPad(AppHarness& h, PadKind kind = PadKind::XBOX);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool ok() const { return _joystick != nullptr; }
    void set(PadButton button, bool down);
    /// Press, one frame, release, one frame.
    void tap(PadButton button);
    /// A stick axis in -1..1 or a trigger in 0..1.
    void set(PadAxis axis, float value);
    /// Both axes of a stick (y down).
    void stick(bool right, glm::vec2 v);
    /// Pulls the pad out (it is gone on the next frame).
    void unplug();

private:
    AppHarness& _h;
    void* _joystick = nullptr;  // SDL_Joystick
    int _instance = -1;
};

} // namespace kel::test
