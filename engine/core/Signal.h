// Synchronous events with arguments. Handlers run in connection order, at
// once, inside emit(); a handler bound to a Tracked receiver is dropped when
// the receiver dies, and handlers may connect, disconnect or free during emit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kel {

/// Gives an object a life token that signals (and timers, tweens) watch, so
/// a connection to it silently lapses once it is destroyed. Copies get a new
/// identity: connections belong to one object, never to its copies.
class Tracked {
public:
    Tracked() : _life(std::make_shared<char>(0)) {}
    Tracked(const Tracked&) : _life(std::make_shared<char>(0)) {}
    Tracked& operator=(const Tracked&) { return *this; }
    virtual ~Tracked() = default;
    std::weak_ptr<void> life_token() const { return _life; }

private:
    std::shared_ptr<char> _life;
};

using ConnectionId = std::uint64_t;

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;             // connections name this signal
    Signal& operator=(const Signal&) = delete;
    ~Signal() { *_alive = false; }

    /// Connects a free handler; it lives until disconnected.
    ConnectionId connect(Handler fn) { return _add(std::move(fn), {}, false); }
    /// Connects a handler that lapses when `receiver` is destroyed.
    ConnectionId connect(const Tracked* receiver, Handler fn) {
        return _add(std::move(fn), receiver->life_token(), true);
    }
    /// Connects a member function of a Tracked receiver.
    template <class T, class... P>
    ConnectionId connect(T* receiver, void (T::*method)(P...)) {
        return _add([receiver, method](Args... a) { (receiver->*method)(a...); }, receiver->life_token(), true);
    }

    /// Removes one connection; false when it was not connected.
    bool disconnect(ConnectionId id) {
        for (auto& s : _slots)
            if (s->id == id && s->live) {
                s->live = false;
                _dirty = true;
                if (_depth == 0) _compact();
                return true;
            }
        return false;
    }
    bool is_connected(ConnectionId id) const {
        for (const auto& s : _slots)
            if (s->id == id && s->live && !(s->owned && s->owner.expired())) return true;
        return false;
    }
    void disconnect_all() {
        for (auto& s : _slots) s->live = false;
        _dirty = true;
        if (_depth == 0) _compact();
    }
    /// Live connections (lapsed ones are not counted).
    int connection_count() const {
        int n = 0;
        for (const auto& s : _slots)
            if (s->live && !(s->owned && s->owner.expired())) ++n;
        return n;
    }

    /// Calls every live handler in connection order. Handlers connected during
    /// this emit are first called by the next one.
    void emit(Args... args) {
        auto alive = _alive;  // the signal itself may be destroyed by a handler
        ++_depth;
        const size_t n = _slots.size();
        for (size_t i = 0; i < n; ++i) {
            std::shared_ptr<Slot> s = _slots[i];
            if (!s->live) continue;
            if (s->owned && s->owner.expired()) {
                s->live = false;
                _dirty = true;
                continue;
            }
            s->fn(args...);
            if (!*alive) return;
        }
        if (--_depth == 0 && _dirty) _compact();
    }
    void operator()(Args... args) { emit(args...); }

private:
    struct Slot {
        ConnectionId id;
        Handler fn;
        std::weak_ptr<void> owner;
        bool owned;
        bool live;
    };

    ConnectionId _add(Handler fn, std::weak_ptr<void> owner, bool owned) {
        if (_depth == 0 && _dirty) _compact();
        ConnectionId id = _next_id++;
        _slots.push_back(std::make_shared<Slot>(Slot{id, std::move(fn), std::move(owner), owned, true}));
        return id;
    }
    void _compact() {
        std::erase_if(_slots, [](const std::shared_ptr<Slot>& s) { return !s->live || (s->owned && s->owner.expired()); });
        _dirty = false;
    }

    std::vector<std::shared_ptr<Slot>> _slots;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    ConnectionId _next_id = 1;
    int _depth = 0;
    bool _dirty = false;
};

} // namespace kel
