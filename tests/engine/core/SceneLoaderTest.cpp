/*
 * Checks how SceneLoader turns JSON into a node tree and how it fails. A document goes through
 * build, which picks a registered factory by type and attaches the children; load reads a document
 * from a path under the Resources root. LogCapture collects the messages for the assertions.
 */
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kel;

namespace {
struct Labelish : Node {
    std::string text;
};
} // namespace

TEST(SceneLoader, BuildsNamedTreeWithTypesGroupsAndMeta) {
    // The factory reads just the type's own field; name, groups and meta are not touched here, yet
    // the test finds them on the node, so build sets them.
    SceneLoader::register_type("TestLabel", [](const nlohmann::json& d) {
        auto l = std::make_unique<Labelish>();
        l->text = d.value("text", "");
        return l;
    });
    auto doc = nlohmann::json::parse(R"({"name": "MainMenu", "children": [
        {"type": "TestLabel", "name": "TitleLabel", "text": "KELVARINE", "groups": ["title"], "meta": {"n": 3}},
        {"type": "NoSuchType", "name": "Mystery"},
        "not a node"
    ]})");
    LogCapture cap;
    auto root = SceneLoader::build(doc);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "MainMenu");
    auto* title = root->find<Labelish>("TitleLabel");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "KELVARINE");
    EXPECT_TRUE(title->is_in_group("title"));
    EXPECT_EQ(title->get_meta<long long>("n"), 3);
    EXPECT_NE(root->find_node("Mystery"), nullptr);  // kept as a plain node
    EXPECT_EQ(cap.count("unknown node type NoSuchType"), 1);
    // The bare string in children is skipped, so three entries give two nodes.
    EXPECT_EQ(root->child_count(), 2);
}

TEST(SceneLoader, MissingOrBrokenFilesGiveOneErrorAndNothing) {
    test::TempDir dir;
    ASSERT_TRUE(test::write_file(dir / "scenes" / "broken.json", "{ not json"));
    // The root is static state shared with other tests, so it is put back at the end.
    auto old = Resources::root();
    Resources::set_root(dir.path());
    LogCapture cap;
    EXPECT_EQ(SceneLoader::load("scenes/missing"), nullptr);
    EXPECT_EQ(SceneLoader::load("scenes/broken"), nullptr);
    EXPECT_EQ(cap.lines().size(), 2u);
    EXPECT_TRUE(cap.contains("scenes/missing.json"));
    Resources::set_root(old);
}
