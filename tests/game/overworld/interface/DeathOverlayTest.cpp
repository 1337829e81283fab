// The death card: its texts, its input mode and its two buttons.
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/overworld/interface/DeathOverlay.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/progress/ChronoSaveManager.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

namespace kel::test {
namespace {

using game::DeathOverlay;
using game::Mode;

// No core loop exists in this test, so show_death is called directly and what changes is the
// card's own doing.
TEST(DeathOverlayTest, ShowsTheCauseAndWhatTheRewindKeeps) {
    SliceFixture f;
    auto* card = f.add<DeathOverlay>();
    EXPECT_FALSE(card->is_visible());
    EXPECT_EQ(card->layer(), 60);
    EXPECT_EQ(card->cause_label()->text(), "RUN FAILED");
    EXPECT_EQ(card->rewind_button()->text(), "REWIND THE CHRONO-CORE  (KEEPS: HOOK RANGE)");
    EXPECT_EQ(card->quit_button()->text(), "QUIT TO MENU");

    card->show_death("LOST TO THE VOID");
    EXPECT_TRUE(card->is_visible());
    EXPECT_EQ(f.input_mode().mode(), Mode::DEAD);
    EXPECT_EQ(card->cause_label()->text(), "LOST TO THE VOID");
    EXPECT_EQ(card->info_label()->text(),
              "The Chrono-Core Failsafe can slingshot Kelvarine back to the sector edge.\nRetained: " +
                  f.services().save().upgrade_summary() + "\nResets: cores, fuel, orbit, threats.");
    // The equality above would accept any summary the save returns; this pins the wording for a
    // save with no upgrades yet.
    EXPECT_NE(card->info_label()->text().find("Retained: None yet"), std::string::npos);

    // Rewind with no core loop only hides the card.
    card->rewind_button()->pressed.emit();
    EXPECT_FALSE(card->is_visible());
    // Hiding the card does not restore the mode: with no loop to carry out the rewind it stays
    // DEAD.
    EXPECT_EQ(f.input_mode().mode(), Mode::DEAD);
}

TEST(DeathOverlayTest, RewindAsksTheCoreLoopAndQuitLeavesUnpaused) {
    SliceFixture f;
    auto* card = f.add<DeathOverlay>();
    auto* loop = f.add<game::CoreLoopManager>();
    f.h.step(2);
    // Counted after the loop's first frames, so the +1 below measures the button press alone.
    const int rewinds = f.bus().rewind_count;
    loop->_die(game::CoreLoopManager::CAUSE_FROZE);
    // The test never calls show_death here; the card must appear through the loop's _die.
    ASSERT_TRUE(card->is_visible());
    card->rewind_button()->pressed.emit();
    EXPECT_EQ(f.bus().rewind_count, rewinds + 1);
    EXPECT_EQ(f.input_mode().mode(), Mode::OVERWORLD);

    // The rewind put the mode back to OVERWORLD, so quitting needs a second death.
    loop->_die(game::CoreLoopManager::CAUSE_FROZE);
    // Paused by hand, so that the check after the press fails unless quitting unpauses.
    f.h.tree().set_pause(true);
    card->quit_button()->pressed.emit();
    EXPECT_FALSE(f.h.tree().is_paused());
    // The unpause must happen within the press itself; the new screen is checked a frame later.
    f.h.step(1);
    EXPECT_EQ(f.h.tree().current_screen_path(), "scenes/ui/MainMenu");
}

} // namespace
} // namespace kel::test
