// What a campaign screen hands the next one when it switches there: class-level fields of
// the target, set by the caller just before the switch and read (then reset) by the target
// when it enters. They live here, apart from the screens' own headers, so that a screen can
// hand over to another without including it: the play screen leads to the story chapters
// and the chapters lead back to the play screen.
//
//   StoryHandover::chapter = 2;  StoryHandover::next_level = 20;
//   tree()->change_screen(StoryHandover::PATH);
//
// Each target screen derives from its hand-over, so SectorGame::requested_level and
// SectorGameHandover::requested_level are one field.
#pragma once

#include <string>

namespace kel::game {

/// The campaign's play screen.
struct SectorGameHandover {
    static constexpr const char* PATH = "scenes/sector/SectorGame";
    /// Level index the next entry opens; -1 lets the screen choose. Reset on entry.
    static inline int requested_level = -1;
};

/// The main menu.
struct MainMenuHandover {
    static constexpr const char* PATH = "scenes/ui/MainMenu";
    /// A line the menu shows until it is left, e.g. why the overworld slice could not
    /// start. Empty: none. Reset when the menu takes it.
    static inline std::string notice;
};

/// The opening film.
struct IntroHandover {
    static constexpr const char* PATH = "scenes/ui/Intro";
    /// When the film finishes: back to the main menu (true) or on into the campaign.
    static inline bool return_to_menu = false;
};

/// A story chapter between stages.
struct StoryHandover {
    static constexpr const char* PATH = "scenes/story/StoryBridge";
    /// Chapter to play, clamped to 1..5 on entry.
    static inline int chapter = 1;
    /// Level index the campaign continues with; -1 = none. Reset when leaving.
    static inline int next_level = -1;
    /// Opened from the level select: go back there. Reset when leaving.
    static inline bool return_to_levels = false;
};

} // namespace kel::game
