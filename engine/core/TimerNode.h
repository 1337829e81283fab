// A countdown that lives in the tree as a child: wait_time seconds of frame
// time after start(), it emits `timeout`. Runs through the pause when its
// process mode says so, and stops by itself when its owner leaves.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/Signal.h"

namespace kel {

class TimerNode : public Node {
public:
    explicit TimerNode(std::string name = "Timer", double wait_time = 1.0);

    void set_wait_time(double seconds) { _wait = seconds; }
    double wait_time() const { return _wait; }
    /// Repeats after each timeout when false.
    void set_one_shot(bool on) { _one_shot = on; }
    bool one_shot() const { return _one_shot; }

    /// Starts (or restarts) the countdown; `seconds` > 0 replaces wait_time.
    void start(double seconds = -1.0);
    void stop() { _left = -1.0; }
    bool is_stopped() const { return _left < 0.0; }
    double time_left() const { return _left < 0.0 ? 0.0 : _left; }

    Signal<> timeout;

protected:
    void process(double dt) override;

private:
    double _wait;
    double _left = -1.0;
    bool _one_shot = true;
};

} // namespace kel
