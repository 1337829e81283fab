// The element of every screen: a named node in a tree that owns its
// children, joins named groups, carries metadata and receives the frame,
// the fixed tick and input. Removal is deferred to the end of the frame.
#pragma once

#include "engine/core/InputEvent.h"
#include "engine/core/Signal.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kel {

class SceneTree;

/// Whether a node runs while the program-wide pause holds.
enum class ProcessMode {
    INHERIT,   ///< like the parent (the root counts as PAUSABLE)
    PAUSABLE,  ///< stops while paused
    ALWAYS,    ///< keeps running through the pause (overlays, global services)
};

/// Broadcast to every node of the tree, parents first.
enum class Notification {
    FOCUS_IN,          ///< the window got the focus back
    FOCUS_OUT,         ///< the window lost focus
    APP_PAUSED,        ///< the application went to the background (phones)
    APP_RESUMED,       ///< back in the foreground
    WINDOW_RESIZED,    ///< the window (and so the viewport) changed size
    PAUSE_CHANGED,     ///< the program-wide pause was set or cleared
};

class Node : public Tracked {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- identity and tree -----------------------------------------------
    const std::string& name() const { return _name; }

    /// What kind of node this is, for the walks every frame makes over the whole tree: a test
    /// of these bits costs nothing, a dynamic_cast per node per frame a tenth of the frame. Set
    /// once by the constructors of the base classes named here.
    enum Kind : uint8_t { KIND_CANVAS_ITEM = 1, KIND_CANVAS_LAYER = 2, KIND_3D = 4, KIND_VISUAL_3D = 8 };
    bool is_kind(Kind k) const { return (_kinds & k) != 0; }
    void set_name(std::string name) { _name = std::move(name); }
    Node* parent() const { return _parent; }
    SceneTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }
    bool is_ready() const { return _ready_done; }

    /// Takes ownership of `child` and appends it; enters the tree (and gets
    /// ready) at once when this node is in the tree. Returns the child.
    Node* add_child(std::unique_ptr<Node> child);
    template <class T>
    T* add(std::unique_ptr<T> child) { return static_cast<T*>(add_child(std::move(child))); }
    /// Builds a child in place: `auto* l = make<Label>("Title");`
    template <class T, class... A>
    T* make(A&&... args) { return add(std::make_unique<T>(std::forward<A>(args)...)); }
    /// Detaches a child (leaving the tree) and hands it back to the caller.
    std::unique_ptr<Node> remove_child(Node* child);
    /// Moves a child to index `to` among its siblings (drawing and input order).
    void move_child(Node* child, int to);

    int child_count() const { return int(_children.size()); }
    Node* child(int i) const { return (i >= 0 && i < child_count()) ? _children[size_t(i)].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& children() const { return _children; }
    int index_in_parent() const;

    /// First node below this one (depth first, in order) with exactly this name.
    Node* find_node(std::string_view name) const;
    template <class T>
    T* find(std::string_view name) const { return dynamic_cast<T*>(find_node(name)); }
    /// Direct child by name.
    Node* get_child_named(std::string_view name) const;
    bool is_ancestor_of(const Node* other) const;

    // ---- groups and metadata ----------------------------------------------
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;
    const std::vector<std::string>& groups() const { return _groups; }

    void set_meta(const std::string& key, std::any value) { _meta[key] = std::move(value); }
    bool has_meta(const std::string& key) const { return _meta.count(key) != 0; }
    void remove_meta(const std::string& key) { _meta.erase(key); }
    /// The stored value when present and of type T, else `fallback`.
    template <class T>
    T get_meta(const std::string& key, T fallback = T{}) const {
        auto it = _meta.find(key);
        if (it == _meta.end()) return fallback;
        if (const T* v = std::any_cast<T>(&it->second)) return *v;
        return fallback;
    }

    // ---- processing -------------------------------------------------------
    void set_process_mode(ProcessMode mode);
    ProcessMode process_mode() const { return _process_mode; }
    /// Whether this node runs now, given the program-wide pause.
    bool can_process() const;
    /// Turns the per-frame / per-tick callbacks of this node on or off.
    void set_process(bool on) { _process_on = on; }
    void set_physics_process(bool on) { _physics_on = on; }
    bool is_processing() const { return _process_on; }
    bool is_physics_processing() const { return _physics_on; }

    /// Removes this node (and its subtree) at the end of the current frame.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }

    Signal<> tree_entered;
    Signal<> tree_exiting;

protected:
    friend class SceneTree;

    void _mark_kind(Kind k) { _kinds = uint8_t(_kinds | k); }

    /// Once, the first time the node enters the tree, after its children.
    virtual void ready() {}
    /// Every frame with the frame time in seconds.
    virtual void process(double /*dt*/) {}
    /// Every fixed tick (exactly 1/60 s).
    virtual void physics_process(double /*dt*/) {}
    /// Early input pass: sees every event before controls and the rest.
    virtual void input(InputEvent& /*event*/) {}
    /// Events no control and no earlier node took, topmost node first.
    virtual void unhandled_input(InputEvent& /*event*/) {}
    virtual void notification(Notification /*what*/) {}
    virtual void enter_tree() {}
    virtual void exit_tree() {}

private:
    void _propagate_enter(SceneTree* tree);
    void _propagate_ready();
    void _propagate_exit();
    void _refresh_always(bool parent_always);
    void _refresh_always_self();

    std::string _name;
    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::any> _meta;
    ProcessMode _process_mode = ProcessMode::INHERIT;
    bool _process_on = true;
    bool _physics_on = true;
    bool _ready_done = false;
    bool _queued_free = false;
    bool _always_cache = false;  // effective ProcessMode is ALWAYS
    int _order_index = -1;       // position in the tree's processing order
    uint8_t _kinds = 0;          // Kind bits
};

} // namespace kel
