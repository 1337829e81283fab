// Real-time one-shot timers owned by the scene tree. A timer counts down the
// unscaled frame time and emits `timeout` once; pausable timers wait while
// the program-wide pause holds.
#pragma once

#include "engine/core/Signal.h"

namespace kel {

class Timer {
public:
    Timer(double seconds, bool process_always) : _left(seconds), _always(process_always) {}

    Signal<> timeout;

    double time_left() const { return _left; }
    bool process_always() const { return _always; }
    bool is_done() const { return _done; }
    /// Stops the timer without firing.
    void cancel() { _done = true; }

    /// Advances by dt; emits timeout when it reaches zero. Returns true when done.
    bool advance(double dt);

private:
    double _left;
    bool _always;
    bool _done = false;
};

} // namespace kel
