/*
 * Counts down by dt and latches done before emitting, so timeout fires once.
 */
#include "engine/core/Timer.h"

namespace kel {

bool Timer::advance(double dt) {
    if (_done) return true;
    _left -= dt;
    if (_left <= 0.0) {
        _left = 0.0;
        _done = true;
        timeout.emit();
    }
    return _done;
}

} // namespace kel
