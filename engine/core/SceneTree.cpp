/*
 * Drives the node tree through a frame: input, ticks, the frame update and the end-of-frame work.
 * Walks run over _order, a flat pre-order list that is rebuilt when dirty and no walk is in
 * progress, so nodes may join or leave from inside their own callbacks. Screen switches, queued
 * frees and deferred calls are only recorded when asked for and carried out in end_frame. The root
 * owns the nodes; _services, _screen and the groups hold plain pointers, which _node_exiting
 * clears as nodes leave.
 */
#include "engine/core/SceneTree.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace kel {

SceneTree::SceneTree() : _root(std::make_unique<Node>("root")) {
    _root->_propagate_enter(this);
    _root->_propagate_ready();
}

SceneTree::~SceneTree() {
    // Let every node see exit_tree while the tree still exists, then drop them.
    _timers.clear();
    _tweens.clear();
    if (_root->_tree) _root->_propagate_exit();
    _root.reset();
}

// ---- services and screens ----------------------------------------------------

Node* SceneTree::add_service(std::unique_ptr<Node> service) {
    if (!service) return nullptr;
    service->set_process_mode(ProcessMode::ALWAYS);
    Node* s = _root->add_child(std::move(service));
    // Services stay before the screen in tree order (processed and drawn first).
    _root->move_child(s, int(_services.size()));
    // Pushed after the move because the old size is the target index: with two services present,
    // the third goes to child 2, ahead of the screen.
    _services.push_back(s);
    return s;
}

bool SceneTree::change_screen(const std::string& path) {
    if (!_registry.has(path)) {
        log_error(format("SceneTree: unknown screen %s", path.c_str()));
        return false;
    }
    // The latest request wins, so a ready-built screen from an earlier call is dropped; otherwise
    // it would be installed in place of this path.
    _pending_screen.reset();
    _pending_path = path;
    _has_pending = true;
    return true;
}

// With a null screen, the switch falls back to creating `path` from the registry.
void SceneTree::change_screen_to(std::unique_ptr<Node> screen, const std::string& path) {
    _pending_screen = std::move(screen);
    _pending_path = path;
    _has_pending = true;
}

void SceneTree::_install_screen() {
    // The request is moved into locals and its flag cleared before any node code runs, so a switch
    // asked for during this one survives and is installed later.
    _has_pending = false;
    std::string path = std::move(_pending_path);
    std::unique_ptr<Node> next = std::move(_pending_screen);
    if (_screen) {
        Node* old = _screen;
        _screen = nullptr;
        _root->remove_child(old);  // exits the tree; the unique_ptr frees it here
    }
    // The screen is built after the old one is gone, so class-level hand-over
    // fields set by the old screen are seen by the new one's constructor.
    if (!next) next = _registry.create(path);
    if (!next) return;
    // Set before add_child, so code running as the screen enters already sees the new path, though
    // current_screen() is still null until add_child returns.
    _screen_path = path;
    _screen = _root->add_child(std::move(next));
    screen_changed.emit(_screen);
}

// ---- groups -----------------------------------------------------------------

void SceneTree::_group_add(Node* n, const std::string& g) {
    auto& v = _groups[g];
    if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
}

void SceneTree::_group_remove(Node* n, const std::string& g) {
    auto it = _groups.find(g);
    if (it == _groups.end()) return;
    std::erase(it->second, n);
}

std::vector<Node*> SceneTree::get_nodes_in_group(const std::string& group) const {
    auto it = _groups.find(group);
    if (it == _groups.end()) return {};
    // A copy, so callers may change the group while going through the result, and sorting leaves
    // the stored join order alone.
    std::vector<Node*> out = it->second;
    const_cast<SceneTree*>(this)->_rebuild_order();
    std::stable_sort(out.begin(), out.end(), [](Node* a, Node* b) { return a->_order_index < b->_order_index; });
    return out;
}

Node* SceneTree::get_first_node_in_group(const std::string& group) const {
    auto v = get_nodes_in_group(group);
    return v.empty() ? nullptr : v.front();
}

void SceneTree::for_group(const std::string& group, const std::function<void(Node*)>& fn) const {
    for (Node* n : get_nodes_in_group(group))
        if (n->is_inside_tree()) fn(n);
}

// ---- node bookkeeping -------------------------------------------------------

void SceneTree::_node_entered(Node* n) {
    for (const auto& g : n->_groups) _group_add(n, g);
    _order_dirty = true;
}

void SceneTree::_node_exiting(Node* n) {
    for (const auto& g : n->_groups) _group_remove(n, g);
    // The index may be out of date, so the slot is cleared only if it still holds this node. A
    // walk in progress then skips the null instead of touching a node that has left.
    if (n->_order_index >= 0 && size_t(n->_order_index) < _order.size() && _order[size_t(n->_order_index)] == n)
        _order[size_t(n->_order_index)] = nullptr;
    n->_order_index = -1;
    // A node leaving with its parent must not stay queued, or end_frame would follow a dangling
    // pointer.
    std::erase(_free_queue, n);
    if (n == _screen) _screen = nullptr;
    std::erase(_services, n);
    _order_dirty = true;
}

void SceneTree::_queue_free(Node* n) {
    if (std::find(_free_queue.begin(), _free_queue.end(), n) == _free_queue.end()) _free_queue.push_back(n);
}

void SceneTree::_rebuild_order() {
    // Never reshuffle under a walk in progress: nodes that leave meanwhile are
    // nulled in place, nodes that join wait for the next walk.
    if (!_order_dirty || _walking > 0) return;
    _order.clear();
    // Iterative pre-order walk: parents before children, siblings in order.
    std::vector<Node*> stack{_root.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->_order_index = int(_order.size());
        _order.push_back(n);
        // Pushed last to first so that the first child is popped first: a root with children A and
        // B, where A has child C, gives root, A, C, B.
        for (size_t i = n->_children.size(); i-- > 0;) stack.push_back(n->_children[i].get());
    }
    _order_dirty = false;
}

template <class F>
void SceneTree::_each_running(F&& fn) {
    // The list cannot grow or shift once _walking is raised, so indexes stay valid while callbacks
    // add and remove nodes.
    _rebuild_order();
    ++_walking;
    const size_t n = _order.size();
    for (size_t i = 0; i < n; ++i) {
        Node* node = _order[i];
        if (!node || node->_queued_free || !node->_ready_done) continue;
        // Read afresh for each node: if one pauses the tree mid-walk, the later pausable nodes are
        // already skipped.
        if (!(node->_always_cache || !_paused)) continue;
        fn(node);
    }
    --_walking;
}

// ---- pause, timers, tweens ------------------------------------------------

void SceneTree::set_pause(bool paused) {
    if (_paused == paused) return;
    // Stored before notifying, so handlers that ask is_paused() get the new state.
    _paused = paused;
    notify_all(Notification::PAUSE_CHANGED);
}

std::shared_ptr<Timer> SceneTree::create_timer(double seconds, bool process_always) {
    auto t = std::make_shared<Timer>(seconds, process_always);
    _timers.push_back(t);
    return t;
}

void SceneTree::after(double seconds, const Node* owner, std::function<void()> fn, bool process_always) {
    auto t = create_timer(seconds, process_always);
    if (owner) t->timeout.connect(owner, std::move(fn));
    else t->timeout.connect(std::move(fn));
}

std::shared_ptr<Tween> SceneTree::create_tween(const Node* owner) {
    auto t = std::make_shared<Tween>();
    if (owner) t->bind(owner, owner);
    _tweens.push_back(t);
    return t;
}

void SceneTree::call_deferred(std::function<void()> fn) { _deferred.push_back(std::move(fn)); }

// ---- the frame ----------------------------------------------------------------

void SceneTree::dispatch_input(InputEvent& ev) {
    auto walk = [&](void (Node::*pass)(InputEvent&)) {
        // Both passes refresh the order, so a node added during the input pass can still receive
        // the same event as unhandled input.
        _rebuild_order();
        ++_walking;
        // Topmost (last in tree order) first.
        for (size_t i = _order.size(); i-- > 0 && !ev.handled;) {
            Node* n = _order[i];
            if (n && n->_ready_done && !n->_queued_free && n->can_process()) (n->*pass)(ev);
        }
        --_walking;
    };
    walk(&Node::input);
    if (!ev.handled && _gui_stage) _gui_stage(ev);
    if (!ev.handled) walk(&Node::unhandled_input);
}

void SceneTree::physics_tick(double dt) {
    _in_physics = true;
    _each_running([dt](Node* n) {
        if (n->_physics_on) n->physics_process(dt);
    });
    // The pause is checked again after the nodes, so a physics_process that pauses the tree also
    // holds back this tick's stage.
    if (_physics_stage && !_paused) _physics_stage(dt);
    // Counted after the work, so the first tick reads as number 0 while it runs.
    ++_physics_frame;
    _in_physics = false;
}

void SceneTree::process_frame(double dt) {
    // Time advances during a pause too.
    _time += dt;
    _each_running([dt](Node* n) {
        if (n->_process_on) n->process(dt);
    });

    // The count is fixed up front: a timer created by a timeout handler first advances next frame,
    // not by this dt.
    const size_t nt = _timers.size();
    for (size_t i = 0; i < nt; ++i) {
        // Holds its own reference, since a handler that creates a timer may reallocate the vector.
        // Finished timers are erased after the loop to keep the indexes steady.
        std::shared_ptr<Timer> t = _timers[i];
        if (!t->process_always() && _paused) continue;
        t->advance(dt);
    }
    std::erase_if(_timers, [](const std::shared_ptr<Timer>& t) { return t->is_done(); });

    const size_t nw = _tweens.size();
    for (size_t i = 0; i < nw; ++i) {
        std::shared_ptr<Tween> t = _tweens[i];
        // Tweens are advanced even when paused; they get the flag and apply it themselves.
        t->advance(dt, _paused);
    }
    std::erase_if(_tweens, [](const std::shared_ptr<Tween>& t) { return !t->is_valid(); });
}

void SceneTree::end_frame() {
    // Deferred calls may queue more deferred calls; a bound keeps a bad loop finite.
    // Two buffers swapped each round, so a steady frame allocates nothing here.
    for (int round = 0; round < 64 && !_deferred.empty(); ++round) {
        // After the swap, calls queued by a running fn land in the other buffer and wait for the
        // next round, so the loop below never sees its vector change. What is left after 64 rounds
        // waits for the next frame.
        _deferred_running.swap(_deferred);
        for (auto& fn : _deferred_running) fn();
        _deferred_running.clear();
    }
    while (!_free_queue.empty()) {
        Node* n = _free_queue.front();
        // Taken off before the removal, because leaving nodes edit this queue. Nodes queued
        // meanwhile are freed in the same loop.
        _free_queue.erase(_free_queue.begin());
        if (n == _root.get() || !n->_parent) continue;
        n->_parent->remove_child(n);  // destroyed here, with its subtree
    }
    // Last, so deferred calls and frees run while the old screen is still there, and a switch they
    // request happens this frame.
    if (_has_pending) _install_screen();
    ++_frame;
}

void SceneTree::notify_all(Notification what) {
    _rebuild_order();
    ++_walking;
    // Unlike _each_running, this also reaches nodes that are paused, not yet ready or queued for
    // freeing.
    for (size_t i = 0; i < _order.size(); ++i)
        if (Node* n = _order[i]) n->notification(what);
    --_walking;
}

void SceneTree::set_viewport_size(glm::vec2 size) {
    if (size == _viewport) return;
    _viewport = size;
    notify_all(Notification::WINDOW_RESIZED);
}

void SceneTree::quit(int code) {
    _quit = true;
    _exit_code = code;
}

} // namespace kel
