/*
 * Feeds button and axis states into an SDL virtual joystick, which SDL then reports to the app as
 * a game controller. The constructor attaches the device, registers its mapping and opens it, in
 * that order; the setters then translate the engine's button and axis names to SDL's and overwrite
 * the device's state. SDL picks that state up when it next updates, so a change needs a harness
 * frame to be seen. A null _joystick marks a pad that never opened or was unplugged, and the
 * setters then do nothing.
 */
#include "support/VirtualPad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kel::test {

namespace {

// SDL's virtual game controller has its buttons and axes in SDL's own order.
int sdl_button(PadButton b) {
    switch (b) {
    case PadButton::A: return SDL_CONTROLLER_BUTTON_A;
    case PadButton::B: return SDL_CONTROLLER_BUTTON_B;
    case PadButton::X: return SDL_CONTROLLER_BUTTON_X;
    case PadButton::Y: return SDL_CONTROLLER_BUTTON_Y;
    case PadButton::BACK: return SDL_CONTROLLER_BUTTON_BACK;
    case PadButton::GUIDE: return SDL_CONTROLLER_BUTTON_GUIDE;
    case PadButton::START: return SDL_CONTROLLER_BUTTON_START;
    case PadButton::LEFT_STICK: return SDL_CONTROLLER_BUTTON_LEFTSTICK;
    case PadButton::RIGHT_STICK: return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
    case PadButton::LEFT_SHOULDER: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    case PadButton::RIGHT_SHOULDER: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case PadButton::DPAD_UP: return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case PadButton::DPAD_DOWN: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case PadButton::DPAD_LEFT: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case PadButton::DPAD_RIGHT: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    case PadButton::NONE: break;
    }
    // NONE has no SDL counterpart; set() checks for the negative value and sends nothing.
    return -1;
}

int sdl_axis(PadAxis a) {
    switch (a) {
    case PadAxis::LEFT_X: return SDL_CONTROLLER_AXIS_LEFTX;
    case PadAxis::LEFT_Y: return SDL_CONTROLLER_AXIS_LEFTY;
    case PadAxis::RIGHT_X: return SDL_CONTROLLER_AXIS_RIGHTX;
    case PadAxis::RIGHT_Y: return SDL_CONTROLLER_AXIS_RIGHTY;
    case PadAxis::LEFT_TRIGGER: return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    case PadAxis::RIGHT_TRIGGER: return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    case PadAxis::NONE: break;
    }
    return -1;
}

// Finds a device's present index from its instance id. Indices shift as devices come and go, while
// the id stays with one device for as long as it is attached; -1 means it is no longer listed.
int device_index_of(int instance) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) return i;
    return -1;
}

} // namespace

VirtualPad::VirtualPad(AppHarness& h, PadKind kind) : _h(h) {
    // Returning early leaves _joystick null, so ok() tells the test that there is no pad.
    if (!h.ok() || !h.app().use_system_pads(true)) return;
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // The USB ids SDL knows each family by.
    switch (kind) {
    case PadKind::XBOX: d.vendor_id = 0x045e, d.product_id = 0x028e, d.name = "Test Xbox Pad"; break;
    case PadKind::PLAYSTATION: d.vendor_id = 0x054c, d.product_id = 0x09cc, d.name = "Test PlayStation Pad"; break;
    case PadKind::NINTENDO: d.vendor_id = 0x057e, d.product_id = 0x2009, d.name = "Test Nintendo Pad"; break;
    // The vendor and product ids stay at the zero set by SDL_zero.
    case PadKind::GENERIC: d.name = "Test Pad"; break;
    }
    const int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0) return;
    // SDL would take a real pad's mapping for these ids; the virtual one has its buttons and
    // axes in SDL's order, so say so before the app opens it.
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // A mapping is the GUID, a name, then pairs of control and raw input. The numbers must follow
    // SDL's enums, since sdl_button() and sdl_axis() return those values as raw indices:
    // PadButton::DPAD_UP becomes 11, which "dpup:b11" turns back into the D-pad's up.
    const std::string mapping = std::string(guid) + "," + d.name +
                                ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
                                "leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,"
                                "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
    SDL_GameControllerAddMapping(mapping.c_str());
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) return;
    _joystick = j;
    // Kept for unplug(), because the index used above may be stale by then.
    _instance = SDL_JoystickInstanceID(j);
    // Triggers rest at the bottom of their range, as on a real pad.
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
    // Left at 0, the middle of the raw range, a trigger would read as half pulled.
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
}

VirtualPad::~VirtualPad() { unplug(); }

void VirtualPad::set(PadButton button, bool down) {
    const int b = sdl_button(button);
    if (_joystick && b >= 0) SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(_joystick), b, down ? 1 : 0);
}

void VirtualPad::tap(PadButton button) {
    set(button, true);
    // Without a frame between the two, the release would overwrite the press before SDL reported
    // it.
    _h.step();
    set(button, false);
    _h.step();
}

void VirtualPad::set(PadAxis axis, float value) {
    const int a = sdl_axis(axis);
    if (!_joystick || a < 0) return;
    // A trigger's raw range runs from the bottom (-32768) to fully pulled (32767).
    const bool trigger = axis == PadAxis::LEFT_TRIGGER || axis == PadAxis::RIGHT_TRIGGER;
    // Trigger 0 gives -32768, 0.5 gives -0.5, rounded to -1, and 1 gives 32767. A stick at -1
    // gives -32767, so both directions reach equally far. Clamping keeps the result within Sint16.
    const float raw = trigger ? -32768.0f + std::clamp(value, 0.0f, 1.0f) * 65535.0f
                              : std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(_joystick), a, Sint16(std::lround(raw)));
}

void VirtualPad::stick(bool right, glm::vec2 v) {
    set(right ? PadAxis::RIGHT_X : PadAxis::LEFT_X, v.x);
    set(right ? PadAxis::RIGHT_Y : PadAxis::LEFT_Y, v.y);
}

void VirtualPad::unplug() {
    // Makes a second call harmless, as when a test unplugs the pad and the destructor runs later.
    if (!_joystick) return;
    SDL_JoystickClose(static_cast<SDL_Joystick*>(_joystick));
    _joystick = nullptr;
    // Detaching takes a device index, so it is looked up afresh from the instance id.
    const int index = device_index_of(_instance);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
}

} // namespace kel::test
