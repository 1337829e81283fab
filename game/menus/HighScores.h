// HighScores: the overlay with the local top-10 board and the pilot chooser (three
// letters and one of six mascots); it saves the chosen pilot once, when it closes.
#pragma once

// Opened by the main menu and by the play screen's results panel as a child named
// "HighScores" (only when none exists). It draws on its own layer above the screen that
// opened it and covers it completely, so nothing beneath takes the pointer. Nothing is
// stored while it is open; closing ("SAVE & RETURN", the cancel action or the back
// request, whichever comes first) calls select_pilot once and removes the overlay at the
// end of that frame. Later closing requests in the same frame are swallowed, so a cancel
// that follows "SAVE & RETURN" never reaches the screen underneath either.

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"

namespace kel {
class Button;
class Control;
class Label;
} // namespace kel

namespace kel::game {

class ChronoSaveManager;

class HighScores : public CanvasLayerNode {
public:
    static constexpr const char* NAME = "HighScores";
    static constexpr const char* PATH = "scenes/ui/HighScores";
    static constexpr int LAYER = 40;
    static constexpr int ROWS = 10;

    /// Mascot colours by mascot index: Sunny, Orbit, Mochi, Blip, Pip, Nova.
    static constexpr std::array<Color, 6> COLORS{Color::hex(0xffce44ff), Color::hex(0xad98ffff),
                                                 Color::hex(0xff95bcff), Color::hex(0x69efaeff),
                                                 Color::hex(0x71dafaff), Color::hex(0xff9169ff)};
    static constexpr Color INK = Color::hex(0x101632ff);          // the faces' eyes and smiles
    static constexpr Color SHADE = Color::hex(0x06091af9);        // covers the screen beneath
    static constexpr Color EMPTY_ROW = Color::hex(0x717e9cff);    // a board row with no flight
    static constexpr Color DIM_BORDER = Color::hex(0x354361ff);   // mascot buttons not chosen

    HighScores();

    // ---- what the overlay shows (shared with tests) ----
    /// One letter forward (+1) or back (-1) through "A" .. "Z", wrapping around.
    static char step_letter(char letter, int dir);
    /// "CHOOSE YOUR PILOT  /  SUNNY".
    static std::string selection_text(int mascot);
    /// The line under the board: the surface slice's best escape rank ("" when none).
    static std::string escape_rank_text(const std::string& best);
    /// Board row i as the overlay shows it.
    struct RowView {
        std::string rank;    ///< "01" .. "10"
        std::string tag;     ///< the pilot tag, or "---"
        std::string level;   ///< "LV 07", or "LV --"
        std::string points;  ///< "004250", or "------"
        Color color;         ///< green for the working tag, gold for the top row, white, grey when empty
        int face = -1;       ///< mascot drawn beside the tag; -1 for an empty row
    };
    static RowView row_view(const nlohmann::json& board, int i, const std::string& tag, int mascot);
    /// Draws mascot `mascot`'s face into `area` (a 64-unit square scaled to its smaller side).
    static void draw_face(Canvas& canvas, const Rect2& area, int mascot);

    // ---- working state ----
    const std::string& tag() const { return _tag; }
    int mascot() const { return _mascot; }
    bool closing() const { return _closing; }

    /// "+" / the letter itself (dir +1) or "-" (dir -1) on letter slot 0..2.
    void change_letter(int slot, int dir);
    void pick_mascot(int mascot);
    /// Saves the pilot and removes the overlay; only the first call does anything.
    void close();

protected:
    void ready() override;
    void input(InputEvent& event) override;
    void notification(Notification what) override;

private:
    void _build();
    Control* _build_at(float k);
    void _refresh();

    ChronoSaveManager* _save = nullptr;
    std::string _tag = "AAA";
    int _mascot = 0;
    bool _closing = false;
    float _k = 1.0f;            // interface scale the overlay was built for
    Control* _root = nullptr;
    std::array<Button*, 3> _letters{};
    std::array<Button*, 6> _mascots{};
    Label* _selection = nullptr;
};

} // namespace kel::game
