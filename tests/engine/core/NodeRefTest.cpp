/*
 * Checks that handles made from one node turn empty when that node is destroyed, and not earlier,
 * when it is merely queued for freeing or taken out of the tree.
 */
#include "engine/core/NodeRef.h"
#include "engine/core/SceneTree.h"

#include <gtest/gtest.h>

using namespace kel;

TEST(NodeRef, EmptiesWhenTheNodeIsFreedNotBefore) {
    SceneTree tree;
    auto screen = std::make_unique<Node>("Screen");
    Node* target = screen->make<Node>("Target");
    Node* other = screen->make<Node>("Other");
    tree.change_screen_to(std::move(screen));
    tree.end_frame();

    NodeRef<Node> ref = target;
    NodeRef<Node> copy = ref;
    NodeRef<Node> none;
    EXPECT_EQ(ref.get(), target);
    EXPECT_TRUE(ref.is(target));
    EXPECT_FALSE(ref.is(other));
    EXPECT_FALSE(none);

    target->queue_free();
    EXPECT_EQ(ref.get(), target);  // freed at the end of the frame
    tree.end_frame();
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.operator->(), nullptr);

    // A node removed from the tree but still alive keeps its handles.
    NodeRef<Node> kept = other;
    // remove_child hands ownership to the caller, so the node dies at detached.reset() and not
    // when it leaves the tree.
    std::unique_ptr<Node> detached = other->parent()->remove_child(other);
    EXPECT_EQ(kept.get(), other);
    detached.reset();
    EXPECT_EQ(kept.get(), nullptr);

    ref = tree.root();
    EXPECT_EQ(ref.get(), tree.root());
    ref.reset();
    EXPECT_FALSE(ref);
}
