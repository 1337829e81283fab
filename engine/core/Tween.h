// Property animation: a Tween runs steps one after another; the tweeners of
// one step run in parallel. Values are set through typed setters or pointers
// (no reflection), with delays, transition curves, loops and callbacks.
//
//   auto tw = tree->create_tween(this);          // dies with `this`
//   tw->tween_property(&alpha, 1.0f, 0.4).set_trans(Trans::SINE).set_ease(EaseType::OUT);
//   tw->parallel()->tween_method<float>([this](float s) { set_scale(s); }, 0.8f, 1.0f, 0.3);
//   tw->tween_callback([this] { done(); }).set_delay(0.2);
#pragma once

#include "engine/core/Ease.h"
#include "engine/core/Signal.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace kel {

class Node;

template <class T>
T tween_lerp(const T& a, const T& b, double k) {
    if constexpr (std::is_arithmetic_v<T>) return T(a + (b - a) * k);
    else return a + (b - a) * static_cast<typename T::value_type>(k);
}

/// One animated element of a step.
class Tweener {
public:
    virtual ~Tweener() = default;
    Tweener& set_delay(double seconds) { _delay = seconds; return *this; }
    Tweener& set_trans(Trans t) { _trans = t; return *this; }
    Tweener& set_ease(EaseType e) { _ease = e; return *this; }

    /// Advances by `delta`; leaves in `delta` the time not used. Returns true
    /// while the tweener still runs.
    virtual bool step(double& delta) = 0;
    /// Back to its initial state (for loops).
    virtual void reset() { _elapsed = 0.0; _started = false; }
    /// Total time it takes, delay included.
    virtual double total_time() const { return _delay; }

protected:
    double _delay = 0.0;
    double _elapsed = 0.0;
    bool _started = false;
    Trans _trans = Trans::LINEAR;
    EaseType _ease = EaseType::IN_OUT;
    friend class Tween;
};

template <class T>
class ValueTweener final : public Tweener {
public:
    using Setter = std::function<void(const T&)>;
    using Getter = std::function<T()>;
    ValueTweener(Setter set, Getter get, T from, bool has_from, T to, double duration)
        : _set(std::move(set)), _get(std::move(get)), _from(from), _to(to), _duration(duration), _has_from(has_from) {}

    /// Starts from this value instead of the one found when the tweener starts.
    ValueTweener& from(T value) { _from = value; _has_from = true; return *this; }

    bool step(double& delta) override {
        _elapsed += delta;
        if (_elapsed < _delay) { delta = 0.0; return true; }
        if (!_started) {
            _started = true;
            if (!_has_from && _get) _start = _get();
            else _start = _from;
        }
        double t = _elapsed - _delay;
        if (t >= _duration) {
            _set(_to);
            delta = t - _duration;
            return false;
        }
        _set(tween_lerp(_start, _to, transition(_trans, _ease, t / _duration)));
        delta = 0.0;
        return true;
    }
    double total_time() const override { return _delay + _duration; }

private:
    Setter _set;
    Getter _get;
    T _from, _to, _start{};
    double _duration;
    bool _has_from;
};

class CallbackTweener final : public Tweener {
public:
    explicit CallbackTweener(std::function<void()> fn) : _fn(std::move(fn)) {}
    bool step(double& delta) override;

private:
    std::function<void()> _fn;
};

class IntervalTweener final : public Tweener {
public:
    explicit IntervalTweener(double seconds) { _delay = seconds; }
    bool step(double& delta) override;
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    /// Calls `setter` with values from `from` to `to`.
    template <class T>
    ValueTweener<T>& tween_method(std::function<void(T)> setter, T from, T to, double duration) {
        auto set = [s = std::move(setter)](const T& v) { s(v); };
        return _add_value<T>(std::move(set), nullptr, from, true, to, duration);
    }
    /// Animates *target from its value when the tweener starts to `to`.
    /// The target must outlive the tween (bind the tween to its owner).
    template <class T>
    ValueTweener<T>& tween_property(T* target, T to, double duration) {
        return _add_value<T>([target](const T& v) { *target = v; }, [target] { return *target; }, T{}, false, to,
                             duration);
    }
    /// Animates through a getter/setter pair, starting from the getter's value.
    template <class T>
    ValueTweener<T>& tween_property(std::function<T()> getter, std::function<void(T)> setter, T to, double duration) {
        auto set = [s = std::move(setter)](const T& v) { s(v); };
        return _add_value<T>(std::move(set), std::move(getter), T{}, false, to, duration);
    }
    Tweener& tween_callback(std::function<void()> fn);
    Tweener& tween_interval(double seconds);

    /// From now on every tweener joins the current step (true) or starts a new one.
    Tween& set_parallel(bool on = true) { _parallel_all = on; return *this; }
    /// The next tweener joins the current step.
    Tween* parallel() { _join_next = true; return this; }
    /// The next tweener starts a new step (after set_parallel(true)).
    Tween* chain() { _chain_next = true; return this; }
    /// Runs the steps `loops` times; 0 loops forever.
    Tween& set_loops(int loops = 0) { _loops = loops; return *this; }
    /// Default curve for tweeners added after this call.
    Tween& set_trans(Trans t) { _default_trans = t; return *this; }
    Tween& set_ease(EaseType e) { _default_ease = e; return *this; }
    /// Keeps running while the program is paused.
    Tween& set_process_always(bool on = true) { _always = on; return *this; }
    /// The tween stops, silently, when `owner` dies; a Node owner also lends
    /// its pause behaviour.
    Tween& bind(const Tracked* owner, const Node* node = nullptr);

    void kill() { _killed = true; }
    void pause() { _paused = true; }
    void play() { _paused = false; }
    bool is_running() const { return !_killed && !_finished && !_paused; }
    bool is_valid() const { return !_killed && !_finished; }
    int loops_done() const { return _loops_done; }

    Signal<> finished;
    Signal<int> loop_finished;

    /// Advances by dt (the tree calls this). Returns false once the tween is over.
    bool advance(double dt, bool tree_paused);

private:
    template <class T>
    ValueTweener<T>& _add_value(typename ValueTweener<T>::Setter set, typename ValueTweener<T>::Getter get, T from,
                                bool has_from, T to, double duration) {
        auto tw = std::make_unique<ValueTweener<T>>(std::move(set), std::move(get), from, has_from, to, duration);
        auto& ref = *tw;
        _push(std::move(tw));
        return ref;
    }
    Tweener& _push(std::unique_ptr<Tweener> t);
    bool _owner_gone() const;

    std::vector<std::vector<std::unique_ptr<Tweener>>> _steps;
    size_t _current = 0;
    int _loops = 1;
    int _loops_done = 0;
    bool _parallel_all = false, _join_next = false, _chain_next = false;
    bool _always = false, _killed = false, _finished = false, _paused = false;
    Trans _default_trans = Trans::LINEAR;
    EaseType _default_ease = EaseType::IN_OUT;
    bool _bound = false;
    std::weak_ptr<void> _owner;
    const Node* _node = nullptr;
};

} // namespace kel
