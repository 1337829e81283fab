/*
 * Exercises SceneTree and Node together: lookup, groups, metadata, deferred freeing, pausing,
 * screen switches, input order and changes made during processing. A test builds a screen as a
 * detached node tree, hands it over with change_screen_to or change_screen, and calls end_frame,
 * which is where the switch and queued frees take effect. Probe nodes record ready and exit calls
 * in a shared log or count process and physics calls, so the assertions can check both order and
 * number.
 */
#include "engine/core/SceneTree.h"

#include <gtest/gtest.h>

using namespace kel;

namespace {

// Records what the tree does to it.
struct Probe : Node {
    // The log is borrowed and may be null, in which case ready and exit go unrecorded while the
    // counters still work. It must outlive the node, since exit_tree writes to it during teardown.
    explicit Probe(std::string n, std::vector<std::string>* log = nullptr) : Node(std::move(n)), log(log) {}
    std::vector<std::string>* log;
    int processed = 0, ticked = 0;
    void ready() override { if (log) log->push_back("ready " + name()); }
    void process(double) override { ++processed; }
    void physics_process(double) override { ++ticked; }
    void exit_tree() override { if (log) log->push_back("exit " + name()); }
};

} // namespace

TEST(NodeTree, FindsByExactNameAnywhereAndReadiesChildrenFirst) {
    std::vector<std::string> log;  // outlives the tree, which logs on teardown
    SceneTree tree;
    auto screen = std::make_unique<Probe>("Screen", &log);
    auto* panel = screen->make<Probe>("Panel", &log);
    panel->make<Probe>("OkButton", &log);
    tree.change_screen_to(std::move(screen), "test");
    tree.end_frame();

    // Ready runs bottom-up: OkButton is the deepest node, so its entry comes before Panel's and
    // Screen's, and a parent finds its children ready.
    EXPECT_EQ(log, (std::vector<std::string>{"ready OkButton", "ready Panel", "ready Screen"}));
    ASSERT_NE(tree.find_node("OkButton"), nullptr);
    EXPECT_EQ(tree.find_node("OkButton")->parent(), panel);
    EXPECT_EQ(tree.find_node("OkButt"), nullptr);  // exact names only
    EXPECT_EQ(tree.find<Probe>("Panel"), panel);
}

TEST(NodeTree, GroupsAndMetadata) {
    SceneTree tree;
    auto screen = std::make_unique<Node>("Screen");
    auto* a = screen->make<Node>("A");
    auto* b = screen->make<Node>("B");
    // B joins first and A joins twice, so a result in join order or with duplicates would fail
    // below.
    b->add_to_group("enemies");
    a->add_to_group("enemies");
    a->add_to_group("enemies");  // joining twice is once
    tree.change_screen_to(std::move(screen));
    tree.end_frame();

    auto members = tree.get_nodes_in_group("enemies");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], a);  // tree order, not join order
    EXPECT_EQ(tree.get_first_node_in_group("enemies"), a);
    a->remove_from_group("enemies");
    EXPECT_EQ(tree.get_first_node_in_group("enemies"), b);
    EXPECT_EQ(tree.get_first_node_in_group("nobody"), nullptr);

    a->set_meta("level", 7);
    EXPECT_EQ(a->get_meta<int>("level"), 7);
    EXPECT_EQ(a->get_meta<std::string>("level", "none"), "none");  // wrong type falls back
    EXPECT_FALSE(a->has_meta("missing"));
}

TEST(NodeTree, QueueFreeWaitsForEndOfFrameAndDropsConnections) {
    SceneTree tree;
    Signal<int> ping;
    int calls = 0;
    auto screen = std::make_unique<Node>("Screen");
    auto* victim = screen->make<Probe>("Victim");
    victim->add_to_group("g");
    // Naming victim as the receiver ties the connection to its lifetime; the lambda itself
    // captures nothing of the node.
    ping.connect(victim, [&calls](int) { ++calls; });
    tree.change_screen_to(std::move(screen));
    tree.end_frame();

    victim->queue_free();
    EXPECT_NE(tree.find_node("Victim"), nullptr);  // still there this frame
    ping.emit(1);
    EXPECT_EQ(calls, 1);
    tree.end_frame();
    EXPECT_EQ(tree.find_node("Victim"), nullptr);
    EXPECT_TRUE(tree.get_nodes_in_group("g").empty());
    ping.emit(2);  // the receiver is gone: its handler must not run
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ping.connection_count(), 0);
}

TEST(NodeTree, PauseStopsPausableNodesTimersAndTweensOnly) {
    SceneTree tree;
    auto screen = std::make_unique<Node>("Screen");
    auto* world = screen->make<Probe>("World");
    auto* overlay = screen->make<Probe>("Overlay");
    overlay->set_process_mode(ProcessMode::ALWAYS);
    auto* overlay_child = overlay->make<Probe>("OverlayChild");  // inherits ALWAYS
    tree.change_screen_to(std::move(screen));
    tree.end_frame();

    int pausable_fired = 0, always_fired = 0;
    tree.create_timer(0.05)->timeout.connect([&] { ++pausable_fired; });
    // The true argument keeps this timer running during a pause; without it a timer stops with the
    // tree.
    tree.create_timer(0.05, true)->timeout.connect([&] { ++always_fired; });
    float tweened = 0.0f, tweened_always = 0.0f;
    tree.create_tween()->tween_property(&tweened, 1.0f, 0.1);
    tree.create_tween()->set_process_always().tween_property(&tweened_always, 1.0f, 0.1);
    float bound = 0.0f;
    tree.create_tween(overlay)->tween_property(&bound, 1.0f, 0.1);  // follows the node: ALWAYS

    tree.set_pause(true);
    // Ten frames of 1/60 s add up to about 0.167 s, longer than the 0.05 s timers and the 0.1 s
    // tweens, so whatever is still at zero afterwards was held by the pause and not by lack of
    // time.
    for (int i = 0; i < 10; ++i) {
        tree.physics_tick(SceneTree::PHYSICS_DT);
        tree.process_frame(1.0 / 60.0);
        tree.end_frame();
    }
    EXPECT_EQ(world->processed, 0);
    EXPECT_EQ(world->ticked, 0);
    EXPECT_EQ(overlay->processed, 10);
    EXPECT_EQ(overlay_child->ticked, 10);
    EXPECT_EQ(pausable_fired, 0);
    EXPECT_EQ(always_fired, 1);
    EXPECT_FLOAT_EQ(tweened, 0.0f);
    EXPECT_FLOAT_EQ(tweened_always, 1.0f);
    EXPECT_FLOAT_EQ(bound, 1.0f);

    tree.set_pause(false);
    // One 0.1 s step is enough to complete the held 0.05 s timer and 0.1 s tween once the pause
    // ends.
    tree.process_frame(0.1);
    EXPECT_EQ(pausable_fired, 1);
    EXPECT_FLOAT_EQ(tweened, 1.0f);
    EXPECT_EQ(world->processed, 1);
}

TEST(NodeTree, ScreenSwitchIsDeferredAndServicesSurvive) {
    std::vector<std::string> log;  // outlives the tree, which logs on teardown
    SceneTree tree;
    tree.add_service(std::make_unique<Probe>("Music", &log));
    // A path maps to a factory that returns a new tree and gives up ownership of it.
    tree.screens().add("scenes/a", [&log] {
        auto s = std::make_unique<Probe>("A", &log);
        s->make<Probe>("AChild", &log);
        return s;
    });
    tree.screens().add("scenes/b", [&log] { return std::make_unique<Probe>("B", &log); });

    ASSERT_TRUE(tree.change_screen("scenes/a"));
    tree.end_frame();
    EXPECT_EQ(tree.current_screen_path(), "scenes/a");
    ASSERT_TRUE(tree.change_screen("scenes/b"));
    EXPECT_NE(tree.find_node("A"), nullptr);  // deferred
    tree.end_frame();
    EXPECT_EQ(tree.find_node("A"), nullptr);
    EXPECT_EQ(tree.find_node("AChild"), nullptr);
    EXPECT_NE(tree.find_node("B"), nullptr);
    EXPECT_NE(tree.find_node("Music"), nullptr);
    EXPECT_NE(tree.service<Probe>("Music"), nullptr);
    // An unregistered path is refused with false and leaves the current path as it was.
    EXPECT_FALSE(tree.change_screen("scenes/nowhere"));
    EXPECT_EQ(tree.current_screen_path(), "scenes/b");
    // The old screen left the tree (children exit before their parent's node is dropped).
    EXPECT_NE(std::find(log.begin(), log.end(), "exit AChild"), log.end());
}

TEST(NodeTree, InputGoesEarlyPassThenGuiThenUnhandledTopmostFirst) {
    struct Taker : Node {
        Taker(std::string n, std::vector<std::string>* log, bool take_early, bool take_late)
            : Node(std::move(n)), log(log), take_early(take_early), take_late(take_late) {}
        std::vector<std::string>* log;
        bool take_early, take_late;
        void input(InputEvent& e) override {
            log->push_back("input " + name());
            if (take_early) e.handled = true;
        }
        void unhandled_input(InputEvent& e) override {
            log->push_back("unhandled " + name());
            if (take_late) e.handled = true;
        }
    };
    std::vector<std::string> log;  // outlives the tree, which logs on teardown
    SceneTree tree;
    auto screen = std::make_unique<Node>("Screen");
    screen->make<Taker>("Bottom", &log, false, false);
    // Children made later count as nearer the top, so Top is asked before Bottom. It takes the
    // event in the late pass, which is why Bottom gets no unhandled call.
    screen->make<Taker>("Top", &log, false, true);
    tree.change_screen_to(std::move(screen));
    tree.end_frame();
    tree.set_gui_stage([&log](InputEvent&) { log.push_back("gui"); });

    InputEvent ev;
    tree.dispatch_input(ev);
    EXPECT_EQ(log, (std::vector<std::string>{"input Top", "input Bottom", "gui", "unhandled Top"}));
    EXPECT_TRUE(ev.handled);

    // An overlay that must see the cancel action first takes it in the early pass.
    log.clear();
    // Made as the last child of the live screen, Overlay is asked first; setting handled there
    // skips the other nodes, the GUI stage and the whole unhandled pass.
    tree.current_screen()->make<Taker>("Overlay", &log, true, false);
    InputEvent cancel;
    tree.dispatch_input(cancel);
    EXPECT_EQ(log, (std::vector<std::string>{"input Overlay"}));
}

TEST(NodeTree, NodesAddedOrFreedDuringProcessAreSafe) {
    struct Spawner : Node {
        using Node::Node;
        int frames = 0;
        void process(double) override {
            ++frames;
            // The changes are limited to the first frame, so the second process_frame below does
            // not spawn another node with the same name.
            if (frames == 1) {
                make<Node>("Spawned");
                if (Node* other = tree()->find_node("Doomed")) other->queue_free();
                // Removal with immediate destruction while the tree walks its order.
                if (Node* g = tree()->find_node("Gone")) g->parent()->remove_child(g);
            }
        }
    };
    SceneTree tree;
    auto screen = std::make_unique<Node>("Screen");
    screen->make<Spawner>("Spawner");
    screen->make<Probe>("Doomed");
    screen->make<Probe>("Gone");
    tree.change_screen_to(std::move(screen));
    tree.end_frame();
    tree.process_frame(0.016);
    tree.end_frame();
    EXPECT_NE(tree.find_node("Spawned"), nullptr);
    EXPECT_EQ(tree.find_node("Doomed"), nullptr);
    EXPECT_EQ(tree.find_node("Gone"), nullptr);
    // A second frame walks the tree after the changes, so a pointer left behind to Doomed or Gone
    // would be used here.
    tree.process_frame(0.016);
}
