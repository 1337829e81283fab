// The slice's guided opening ("TutorialSequence"): five steps that set the
// objective and prompt and wait for the player to move, jump onto the course,
// grapple across the gap and take the first volatile core. Its texts name the
// keys, or the pad's controls when a pad was used last, and are worded again
// when the player changes device. Starts with the world (before the core loop),
// runs once per visit: a rewind neither restarts it nor interrupts the step it
// waits on.
#pragma once

#include "engine/core/Node.h"
#include "game/services/DeviceWording.h"

#include <memory>

namespace kel::game {

class TutorialSequence : public Node {
public:
    static constexpr float MOVE_AWAY = 4.0f;      ///< metres from the spawn point that end step 0
    static constexpr float JUMP_REACH = 4.0f;     ///< metres from "Waymark_Jump"
    static constexpr float GAP_REACH = 5.0f;      ///< metres from "Waymark_GapFar"
    static constexpr float START_PITCH = -0.08f;  ///< radians, the camera's opening tilt

    TutorialSequence();

    int step = 0;       ///< 0 .. 4
    bool done = false;
    bool started() const { return _started; }

protected:
    void ready() override;
    void process(double dt) override;

private:
    void _start();
    void _enter(int s);
    bool _reached(const char* marker, float reach);
    Node* _runner();

    bool _started = false;
    bool _start_next_frame = false;
    Node* _runner_node = nullptr;
    std::weak_ptr<void> _runner_life;
    std::unique_ptr<DeviceWording> _words;  // the steps' texts, worded for the device in hand
};

} // namespace kel::game
