// The running program's tree: the root, the global services that outlive
// screens, the one current screen, groups, the program-wide pause, one-shot
// timers and tweens. The app's frame loop drives it; see App.h for the order.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/ScreenRegistry.h"
#include "engine/core/Timer.h"
#include "engine/core/Tween.h"

#include <glm/vec2.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kel {

class SceneTree {
public:
    /// Fixed tick length: 60 ticks per second of frame time. Every tick is
    /// exactly this long, whatever the frame rate (30 fps runs two ticks a
    /// frame, 144 fps runs a tick on most frames and none on the others).
    static constexpr double PHYSICS_DT = 1.0 / 60.0;
    /// At most this many ticks run in one frame. A frame longer than
    /// MAX_TICKS_PER_FRAME × PHYSICS_DT (133 ms, below 7.5 fps) drops the
    /// ticks beyond it, so the world then runs slower than real time instead
    /// of spiralling further behind; dropped_ticks() counts them. The app
    /// also cuts a single frame's time at 0.5 s (a stall or a breakpoint).
    static constexpr int MAX_TICKS_PER_FRAME = 8;

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node* root() const { return _root.get(); }

    // ---- global services --------------------------------------------------
    /// Adds a service under the root, before any screen; it runs through the pause.
    Node* add_service(std::unique_ptr<Node> service);
    template <class T>
    T* service(std::string_view name) const {
        for (Node* s : _services)
            if (s->name() == name) return dynamic_cast<T*>(s);
        return nullptr;
    }

    // ---- screens ----------------------------------------------------------
    ScreenRegistry& screens() { return _registry; }
    const ScreenRegistry& screens() const { return _registry; }
    /// Switches to a registered screen at the end of this frame. False (and
    /// nothing happens) for an unknown path.
    bool change_screen(const std::string& path);
    /// Installs a screen built by the caller, at the end of this frame.
    void change_screen_to(std::unique_ptr<Node> screen, const std::string& path = "");
    Node* current_screen() const { return _screen; }
    const std::string& current_screen_path() const { return _screen_path; }
    /// Exact-name lookup anywhere under the root (services and screen).
    Node* find_node(std::string_view name) const { return _root->find_node(name); }
    template <class T>
    T* find(std::string_view name) const { return dynamic_cast<T*>(find_node(name)); }

    // ---- groups -----------------------------------------------------------
    std::vector<Node*> get_nodes_in_group(const std::string& group) const;
    Node* get_first_node_in_group(const std::string& group) const;
    /// Calls fn on every member (in tree order) of a group.
    void for_group(const std::string& group, const std::function<void(Node*)>& fn) const;

    // ---- pause ------------------------------------------------------------
    void set_pause(bool paused);
    bool is_paused() const { return _paused; }

    // ---- timers and tweens ------------------------------------------------
    /// One-shot real-time timer; `process_always` keeps it running through the pause.
    std::shared_ptr<Timer> create_timer(double seconds, bool process_always = false);
    /// Calls fn after `seconds` unless `owner` has died by then.
    void after(double seconds, const Node* owner, std::function<void()> fn, bool process_always = false);
    /// A tween; bound to `owner` it stops when the owner dies and pauses with it.
    std::shared_ptr<Tween> create_tween(const Node* owner = nullptr);
    /// Runs fn at the end of this frame (before frees and the screen switch).
    void call_deferred(std::function<void()> fn);
    int timer_count() const { return int(_timers.size()); }
    int tween_count() const { return int(_tweens.size()); }

    // ---- the frame (called by the app loop) --------------------------------
    /// Delivers one event: early input pass (topmost first), the GUI stage,
    /// then unhandled input (topmost first), stopping once handled.
    void dispatch_input(InputEvent& event);
    /// Hook for the user-interface layer: controls under the pointer, focus.
    using GuiStage = std::function<void(InputEvent&)>;
    void set_gui_stage(GuiStage stage) { _gui_stage = std::move(stage); }
    /// One fixed tick: physics_process of every running node, then the
    /// physics stage (the collision world's triggers), unless paused.
    void physics_tick(double dt);
    /// Hook for the physics layer, run at the end of every tick that is not
    /// paused. The tree owns it and drops it after the nodes are gone.
    using PhysicsStage = std::function<void(double)>;
    void set_physics_stage(PhysicsStage stage) { _physics_stage = std::move(stage); }
    /// The frame update: process of every running node, then timers and tweens.
    void process_frame(double dt);
    /// Deferred calls, frees and the screen switch.
    void end_frame();
    /// Sends a notification to every node, parents first.
    void notify_all(Notification what);

    std::uint64_t frame() const { return _frame; }
    /// Ticks run so far; inside physics_process, the number of the running tick.
    std::uint64_t physics_frame() const { return _physics_frame; }
    /// The part of a tick that frame time has accumulated beyond the last tick
    /// run, 0 ≤ f < 1. Drawing blends tick states by it (Node3D::render_transform).
    double physics_fraction() const { return _physics_fraction; }
    void set_physics_fraction(double f) { _physics_fraction = f < 0.0 ? 0.0 : (f >= 1.0 ? 0.999999 : f); }
    /// Ticks dropped by the per-frame cap (MAX_TICKS_PER_FRAME) so far.
    std::uint64_t dropped_ticks() const { return _dropped_ticks; }
    void _count_dropped_ticks(int n) { _dropped_ticks += std::uint64_t(n); }
    /// Game time in seconds: the sum of frame times so far.
    double time() const { return _time; }
    bool in_physics() const { return _in_physics; }

    glm::vec2 viewport_size() const { return _viewport; }
    void set_viewport_size(glm::vec2 size);

    /// Asks the app to end after this frame with `code`.
    void quit(int code = 0);
    bool quit_requested() const { return _quit; }
    int exit_code() const { return _exit_code; }

    /// Emitted after a screen switch has happened (new screen ready).
    Signal<Node*> screen_changed;

    // Internal bookkeeping, called by Node.
    void _node_entered(Node* n);
    void _node_exiting(Node* n);
    void _mark_order_dirty() { _order_dirty = true; }
    void _group_add(Node* n, const std::string& g);
    void _group_remove(Node* n, const std::string& g);
    void _queue_free(Node* n);
    /// Performs a pending screen switch now (the app's start, outside a frame).
    void _flush_screen_change() { if (_has_pending) _install_screen(); }

private:
    void _rebuild_order();
    void _install_screen();
    template <class F>
    void _each_running(F&& fn);

    std::unique_ptr<Node> _root;
    std::vector<Node*> _services;
    Node* _screen = nullptr;
    std::string _screen_path;
    std::unique_ptr<Node> _pending_screen;
    std::string _pending_path;
    bool _has_pending = false;
    ScreenRegistry _registry;

    std::map<std::string, std::vector<Node*>> _groups;
    std::vector<Node*> _order;          // tree order; null where a node left mid-frame
    bool _order_dirty = true;
    int _walking = 0;                   // walks over _order in progress
    std::vector<Node*> _free_queue;
    std::vector<std::function<void()>> _deferred, _deferred_running;
    std::vector<std::shared_ptr<Timer>> _timers;
    std::vector<std::shared_ptr<Tween>> _tweens;
    GuiStage _gui_stage;
    PhysicsStage _physics_stage;

    bool _paused = false;
    bool _in_physics = false;
    bool _quit = false;
    int _exit_code = 0;
    std::uint64_t _frame = 0, _physics_frame = 0, _dropped_ticks = 0;
    double _physics_fraction = 0.0;
    double _time = 0.0;
    glm::vec2 _viewport{1280.0f, 720.0f};
};

} // namespace kel
