/*
 * Runs a tween's steps in order, spending each frame's dt on the current step and handing what it
 * leaves over to the next. _push() files a new tweener into the last step or a new one; advance()
 * checks owner and pause state, steps the tweeners of the current step and moves on once none is
 * active. Callbacks and signals run inside advance(), so its loop checks for a kill before going
 * on.
 */
#include "engine/core/Tween.h"

#include "engine/core/Node.h"

#include <algorithm>

namespace kel {

bool CallbackTweener::step(double& delta) {
    _elapsed += delta;
    if (_elapsed < _delay) { delta = 0.0; return true; }
    delta = _elapsed - _delay;
    if (!_started) {
        _started = true;
        if (_fn) _fn();
    }
    return false;
}

bool IntervalTweener::step(double& delta) {
    _elapsed += delta;
    if (_elapsed < _delay) { delta = 0.0; return true; }
    delta = _elapsed - _delay;
    return false;
}

Tweener& Tween::tween_callback(std::function<void()> fn) { return _push(std::make_unique<CallbackTweener>(std::move(fn))); }
Tweener& Tween::tween_interval(double seconds) { return _push(std::make_unique<IntervalTweener>(seconds)); }

Tween& Tween::bind(const Tracked* owner, const Node* node) {
    // An empty weak_ptr also reports expired, so this flag tells an unbound tween from one whose
    // owner has died.
    _bound = owner != nullptr;
    _owner = owner ? owner->life_token() : std::weak_ptr<void>{};
    _node = node;
    return *this;
}

Tweener& Tween::_push(std::unique_ptr<Tweener> t) {
    t->_trans = _default_trans;
    t->_ease = _default_ease;
    // parallel() wins over chain(); the first tweener has nothing to join and so opens a step.
    bool join = !_steps.empty() && ((_parallel_all && !_chain_next) || _join_next);
    _join_next = _chain_next = false;
    if (!join) _steps.emplace_back();
    _steps.back().push_back(std::move(t));
    return *_steps.back().back();
}

bool Tween::_owner_gone() const { return _bound && _owner.expired(); }

bool Tween::advance(double dt, bool tree_paused) {
    if (_killed || _finished) return false;
    if (_owner_gone()) { _killed = true; return false; }
    if (_paused) return true;
    // A bound node's own pause rule replaces the tree's flag.
    bool may_run = _always || (_node ? _node->can_process() : !tree_paused);
    if (!may_run) return true;
    if (_steps.empty()) {
        _finished = true;
        finished.emit();
        return false;
    }

    double left = dt;
    bool loop_took_time = false;
    while (true) {
        auto& step = _steps[_current];
        bool active = false;
        double rem = left;
        for (size_t i = 0; i < step.size(); ++i) {
            double d = left;
            if (step[i]->step(d)) active = true;
            // The slowest tweener decides what is left: leftovers of 0.3 and 0.1 pass 0.1 to the
            // next step.
            rem = std::min(rem, d);
            if (_killed || _owner_gone()) return false;
        }
        if (rem < left) loop_took_time = true;
        if (active) return true;
        left = rem;
        ++_current;
        if (_current < _steps.size()) continue;

        // End of one pass through the steps.
        ++_loops_done;
        loop_finished.emit(_loops_done);
        if (_killed) return false;
        if (_loops != 0 && _loops_done >= _loops) {
            _finished = true;
            finished.emit();
            return false;
        }
        _current = 0;
        for (auto& s : _steps)
            for (auto& t : s) t->reset();
        // An endless loop of zero-length steps would spin forever: one pass per frame.
        if (!loop_took_time) return true;
        loop_took_time = false;
    }
}

} // namespace kel
