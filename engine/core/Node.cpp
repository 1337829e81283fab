/*
 * Keeps the ownership tree of nodes and carries each node into and out of a SceneTree. A subtree
 * attached to a live node first enters from the top down, then gets ready from the bottom up; on
 * detaching, exit hooks run parent first, while the tree pointers are cleared children first.
 * Group membership is kept on the node and passed on to the tree when there is one.
 */
#include "engine/core/Node.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"

#include <algorithm>

namespace kel {

Node::Node(std::string name) : _name(std::move(name)) {}

Node::~Node() = default;

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    Node* c = child.get();
    c->_parent = this;
    _children.push_back(std::move(child));
    // The whole subtree enters before the first ready() of this pass, so ready() can rely on its
    // descendants having a tree.
    if (_tree) {
        c->_propagate_enter(_tree);
        c->_propagate_ready();
    }
    return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto it = std::find_if(_children.begin(), _children.end(), [child](const auto& p) { return p.get() == child; });
    if (it == _children.end()) return nullptr;
    // The exit hooks run while the child is still linked, so they can reach both its parent and
    // the tree.
    if (child->_tree) child->_propagate_exit();
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    out->_parent = nullptr;
    return out;
}

void Node::move_child(Node* child, int to) {
    auto it = std::find_if(_children.begin(), _children.end(), [child](const auto& p) { return p.get() == child; });
    if (it == _children.end()) return;
    std::unique_ptr<Node> keep = std::move(*it);
    _children.erase(it);
    // The range is that of the list without the child, so `to` is the final index: in [A, B, C],
    // moving A to 2 gives [B, C, A].
    to = std::clamp(to, 0, int(_children.size()));
    _children.insert(_children.begin() + to, std::move(keep));
    if (_tree) _tree->_mark_order_dirty();
}

int Node::index_in_parent() const {
    if (!_parent) return -1;
    const auto& sib = _parent->_children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return int(i);
    return -1;
}

// A match inside an earlier child's subtree wins over a later direct child.
Node* Node::find_node(std::string_view name) const {
    for (const auto& c : _children) {
        if (c->_name == name) return c.get();
        if (Node* found = c->find_node(name)) return found;
    }
    return nullptr;
}

Node* Node::get_child_named(std::string_view name) const {
    for (const auto& c : _children)
        if (c->_name == name) return c.get();
    return nullptr;
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->_parent : nullptr; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

void Node::add_to_group(const std::string& group) {
    if (is_in_group(group)) return;
    _groups.push_back(group);
    if (_tree) _tree->_group_add(this, group);
}

void Node::remove_from_group(const std::string& group) {
    auto it = std::find(_groups.begin(), _groups.end(), group);
    if (it == _groups.end()) return;
    _groups.erase(it);
    if (_tree) _tree->_group_remove(this, group);
}

bool Node::is_in_group(const std::string& group) const {
    return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

void Node::set_process_mode(ProcessMode mode) {
    _process_mode = mode;
    _refresh_always(_parent ? _parent->_always_cache : false);
}

// Caches the inherited mode down the subtree, so can_process() needs no walk up the parents.
void Node::_refresh_always(bool parent_always) {
    _always_cache = _process_mode == ProcessMode::ALWAYS || (_process_mode == ProcessMode::INHERIT && parent_always);
    for (auto& c : _children) c->_refresh_always(_always_cache);
}

bool Node::can_process() const {
    if (!_tree) return false;
    return _always_cache || !_tree->is_paused();
}

void Node::queue_free() {
    if (_queued_free) return;
    _queued_free = true;
    if (_tree) _tree->_queue_free(this);
}

void Node::_propagate_enter(SceneTree* tree) {
    _tree = tree;
    // The parent's cache is already current here, and children without a tree refresh theirs when
    // they enter below.
    _refresh_always_self();
    tree->_node_entered(this);
    enter_tree();
    tree_entered.emit();
    // Indexing survives enter_tree() adding children, which may reallocate the list. Such a child
    // has already entered through add_child, so the _tree test keeps it from entering twice.
    for (size_t i = 0; i < _children.size(); ++i) {
        Node* c = _children[i].get();
        if (!c->_tree) c->_propagate_enter(tree);
    }
}

void Node::_refresh_always_self() {
    bool parent_always = _parent ? _parent->_always_cache : false;
    _always_cache = _process_mode == ProcessMode::ALWAYS || (_process_mode == ProcessMode::INHERIT && parent_always);
}

void Node::_propagate_ready() {
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->_propagate_ready();
    // The flag is not reset on exit, so a node that is removed and added again does not get a
    // second ready().
    if (!_ready_done && _tree) {
        _ready_done = true;
        ready();
    }
}

void Node::_propagate_exit() {
    tree_exiting.emit();
    exit_tree();
    for (size_t i = _children.size(); i-- > 0;)
        if (_children[i]->_tree) _children[i]->_propagate_exit();
    if (_tree) _tree->_node_exiting(this);
    // Cleared last, so the hooks above and the children's exits still see the tree.
    _tree = nullptr;
}

} // namespace kel
