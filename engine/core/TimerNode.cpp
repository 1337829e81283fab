/*
 * Counts down frame time and emits timeout; _left is updated before the emit, so a handler's
 * start() or stop() takes effect.
 */
#include "engine/core/TimerNode.h"

namespace kel {

TimerNode::TimerNode(std::string name, double wait_time) : Node(std::move(name)), _wait(wait_time) {}

void TimerNode::start(double seconds) {
    if (seconds > 0.0) _wait = seconds;
    _left = _wait;
}

void TimerNode::process(double dt) {
    if (_left < 0.0) return;
    _left -= dt;
    if (_left > 0.0) return;
    _left = _one_shot ? -1.0 : _left + _wait;
    timeout.emit();
}

} // namespace kel
