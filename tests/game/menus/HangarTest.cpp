/*
 * Drives the hangar screen through its buttons and checks what it shows against the save: prices
 * and shortages, buying and equipping, the medal list and the ways out. Each test prepares the
 * save first and then calls enter(), since the screen fills its labels from the save. Results are
 * read back as button texts, as Rewards state and as the list of sounds played. Rows are named
 * after ids from the Rewards tables, so a changed id, price or order there shows up here.
 */
#include "engine/ui/Range.h"
#include "game/menus/Hangar.h"
#include "MenuTestKit.h"

using kel::game::Hangar;
using kel::game::Rewards;

namespace {

// The level select is stubbed in the constructor, so that leaving the hangar has a light screen to
// land on. The hangar pointer stays null until enter() succeeds.
struct Shop : menu_test::Game {
    Hangar* hg = nullptr;
    std::vector<std::string> sounds;
    Shop() { stub(Hangar::LEVELS_PATH); }
    void enter() {
        hg = open<Hangar>(Hangar::PATH);
        ASSERT_NE(hg, nullptr);
        // Connected once the screen is open, so the list holds what is played from here on and not
        // what came during opening.
        hg->sfx_played.connect(hg, [this](std::string_view n, float, float) { sounds.emplace_back(n); });
        h.step_seconds(0.4);
    }
    /// Names of the medal rows, top to bottom.
    std::vector<std::string> medal_rows() {
        // Returns an empty list when the medal list is not found, so a caller should check the
        // size before using front() or back().
        std::vector<std::string> out;
        if (kel::Node* list = h.find("MedalList"))
            for (const auto& c : list->children()) out.push_back(c->name());
        return out;
    }
};

} // namespace

TEST(Hangar, FreshSaveEquipsTheStarterItemsAndAsksFullPrices) {
    Shop s;
    s.enter();
    EXPECT_EQ(s.text("BalanceLabel"), "0 STARDUST");
    EXPECT_EQ(s.text("TabMedals"), "MEDALS  0/15");
    EXPECT_EQ(s.text("SkinButton_kelva"), "EQUIPPED");
    EXPECT_TRUE(s.button("SkinButton_kelva")->is_disabled());
    EXPECT_EQ(s.text("SkinButton_coral"), "NEED 150 MORE");
    for (const auto& skin : Rewards::SKINS) {
        // The starter skin is owned from the start and has no price to show. For the others the
        // balance is 0, so the shortage equals the full price.
        if (std::string(skin.id) == "kelva") continue;
        std::string b = std::string("SkinButton_") + skin.id;
        EXPECT_EQ(s.text(b), "NEED " + std::to_string(skin.price) + " MORE");
        EXPECT_TRUE(s.button(b)->is_disabled()) << b;
    }
    s.click("TabTrails");
    EXPECT_EQ(s.hg->tab(), Hangar::TRAILS);
    EXPECT_EQ(s.text("TrailButton_comet"), "EQUIPPED");
    EXPECT_EQ(s.text("TrailButton_prism"), "NEED 1200 MORE");
}

TEST(Hangar, BuyingAtExactlyThePriceLeavesNothingAndEquips) {
    Shop s;
    s.set_dust(150);
    s.enter();
    kel::Button* coral = s.button("SkinButton_coral");
    ASSERT_NE(coral, nullptr);
    EXPECT_FALSE(coral->is_disabled());
    EXPECT_EQ(coral->text(), "150");
    // The shortage is price minus balance: with 150 in hand a skin that still needs 150 costs 300,
    // while coral at 150 is short of nothing and shows its price.
    EXPECT_EQ(s.text("SkinButton_glacier"), "NEED 150 MORE");

    s.click(coral);
    EXPECT_EQ(Rewards::dust(s.save()), 0);
    EXPECT_TRUE(Rewards::owns(s.save(), "coral"));
    EXPECT_EQ(std::string(Rewards::skin(s.save()).id), "coral");
    EXPECT_EQ(s.text("SkinButton_coral"), "EQUIPPED");
    EXPECT_EQ(s.text("SkinButton_kelva"), "EQUIP");
    EXPECT_EQ(s.text("BalanceLabel"), "0 STARDUST");
    EXPECT_EQ(s.sounds, std::vector<std::string>{"success"});

    // Equipping an owned item swaps back with its own sound.
    s.click("SkinButton_kelva");
    EXPECT_EQ(std::string(Rewards::skin(s.save()).id), "kelva");
    EXPECT_EQ(s.text("SkinButton_coral"), "EQUIP");
    EXPECT_EQ(s.sounds.back(), "hook_attach");
}

TEST(Hangar, MedalListOrderBarsAndPay) {
    Shop s;
    auto& block = Rewards::state(s.save());
    block["medals"]["liftoff"] = true;  // earned, but its stat has since fallen to 0
    block["medals"]["gazer"] = true;
    s.save().data["total_rewinds"] = 120;  // above TIME LORD's goal of 100
    s.star(0, 9, 3);                       // 30 stars, 10 cleared
    s.enter();
    // The caption counts medals marked as earned, here two. TIME LORD has passed its goal but is
    // not marked, so it is left out and its row still offers its pay.
    EXPECT_EQ(s.text("TabMedals"), "MEDALS  2/15");
    s.click("TabMedals");
    auto rows = s.medal_rows();
    ASSERT_EQ(rows.size(), Rewards::MEDALS.size());
    // Not earned first in table order, then the earned ones in table order.
    EXPECT_EQ(rows.front(), "Medal_licence");
    EXPECT_EQ(rows[rows.size() - 2], "Medal_liftoff");
    EXPECT_EQ(rows.back(), "Medal_gazer");

    // The count is capped at the goal: 120 rewinds against 100 reads "100 / 100".
    EXPECT_EQ(s.text("MedalCount_timelord"), "100 / 100");
    EXPECT_EQ(s.text("MedalPay_timelord"), "+50");
    EXPECT_EQ(s.text("MedalCount_liftoff"), "1 / 1");
    EXPECT_EQ(s.text("MedalPay_liftoff"), "EARNED 25");
    EXPECT_EQ(s.text("MedalCount_licence"), "10 / 10");
    EXPECT_EQ(s.text("MedalCount_home"), "10 / 50");
    auto* bar = s.h.find<kel::ProgressBar>("MedalBar_home");
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->ratio(), 10.0 / 50.0);

    // After a progress reset the earned medal stays last, its count falls.
    s.save().reset_progress();
    // Leaving the tab and coming back makes the rows read the save again; the reset alone would
    // not be seen here.
    s.click("TabPlanets");
    s.click("TabMedals");
    EXPECT_EQ(s.text("MedalCount_liftoff"), "0 / 1");
    EXPECT_EQ(s.text("MedalPay_liftoff"), "EARNED 25");
    EXPECT_DOUBLE_EQ(s.h.find<kel::ProgressBar>("MedalBar_liftoff")->ratio(), 0.0);
    EXPECT_EQ(s.medal_rows()[rows.size() - 2], "Medal_liftoff");
    // The caption keeps the count taken on entry.
    Rewards::state(s.save())["medals"]["home"] = true;
    s.save().save_now();
    s.click("TabPlanets");
    EXPECT_EQ(s.text("TabMedals"), "MEDALS  2/15");
}

TEST(Hangar, EveryWayOutLeadsToTheLevelSelect) {
    struct Way {
        const char* name;
        std::function<void(Shop&)> act;
    };
    // Each way runs on its own Shop, because the first one to succeed has already left the hangar.
    for (const Way& w : {Way{"back button", [](Shop& s) { s.click("BackButton"); }},
                         Way{"cancel", [](Shop& s) { s.escape(); }},
                         Way{"back request", [](Shop& s) { s.h.back(); s.h.step(1); }}}) {
        SCOPED_TRACE(w.name);
        Shop s;
        s.enter();
        w.act(s);
        EXPECT_EQ(s.screen(), Hangar::LEVELS_PATH);
    }
}
