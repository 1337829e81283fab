/*
 * Shows the high score board beside an editor for the pilot's three initials and mascot, as an
 * overlay on its own canvas layer. The pilot is read from the save in ready, edited in _tag and
 * _mascot, and handed back by close, so letter and mascot changes stay in memory until then.
 * _build_at creates the nodes at one scale, and _refresh fills in whatever depends on the pilot,
 * so each build is followed by a refresh. Board rows are found by node name, which ties the names
 * made in _build_at to the lookups in _refresh.
 */
#include "game/menus/HighScores.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rects.h"
#include "game/art/SectorArt.h"
#include "game/menus/MenuStyle.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/Services.h"

namespace kel::game {

namespace {

constexpr float PI = 3.14159265358979f;

// A mascot face with nothing to press: beside the tag on a board row.
class FaceView final : public Control {
public:
    explicit FaceView(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::IGNORE); }
    // A negative value means no face. _refresh sets this from the row's view, so a row can lose or
    // gain its face without being rebuilt.
    int mascot = -1;
    void draw(Canvas& canvas) override {
        if (mascot >= 0) HighScores::draw_face(canvas, Rect2({0.0f, 0.0f}, size()), mascot);
    }
};

// A square button showing a mascot's face instead of text.
class MascotButton final : public Button {
public:
    MascotButton(std::string name, int mascot) : Button(std::move(name)), _mascot(mascot) {}

protected:
    // The text colour is ignored because a face brings its own colours.
    void draw_content(Canvas& canvas, const Rect2& content, Color) override {
        HighScores::draw_face(canvas, content, _mascot);
    }

private:
    int _mascot;
};

// Every text of the overlay: the heavier spacing from size 22 up.
std::unique_ptr<Label> text(const std::string& name, const std::string& s, float size, Color color, float k) {
    return MenuStyle::label(name, s, size, color, k, 0.65f, size >= 22.0f ? 3 : 1);
}

std::shared_ptr<StyleBoxFlat> button_box(float k, Color border, Color fill, float glow) {
    // The border never drops below one pixel, however small the scale gets. A glow of 0 gives the
    // resting look its flat edge.
    auto s = SectorArt::box(fill, border, std::max(1, int(std::lround(2.0f * k))), border.with_alpha(0.25f),
                            int(std::lround(glow * k)), int(std::lround(12.0f * k)));
    s->set_content_margins(std::round(10.0f * k), std::round(6.0f * k));
    return s;
}

// The overlay's buttons: heavy heading font, gold text, dark rounded box with a gold border.
void dress(Button& b, float k, float font_size, glm::vec2 min_size, Color border = SectorArt::DUST) {
    const Color dark{0.04f, 0.05f, 0.11f, 0.95f};
    // The three looks step up together: the border gets lighter, the fill takes 0, 14 and then 26
    // percent of the border colour, and the glow grows from 0 to 10 to 14.
    b.set_styles(button_box(k, border, dark, 0.0f), button_box(k, border.lightened(0.25f), lerp(dark, border, 0.14f), 10.0f),
                 button_box(k, border.lightened(0.4f), lerp(dark, border, 0.26f), 14.0f));
    b.set_focus_style(MenuStyle::focus_ring(k, Color{0.85f, 0.95f, 1.0f}, 12.0f * k));
    b.set_font(MenuStyle::font(0.7f, 2, k));
    b.set_font_size(MenuStyle::font_px(font_size, k));
    b.set_font_color(SectorArt::DUST);
    b.set_font_color(ButtonState::HOVER, SectorArt::DUST.lightened(0.4f));
    b.set_font_color(ButtonState::PRESSED, Color::white());
    b.set_focus_mode(FocusMode::ALL);
    glm::vec2 m = glm::round(min_size * k);
    // The wanted size shrinks with the scale, but neither side may fall below MIN_TOUCH, so the
    // buttons can still be hit with a finger on a small window.
    b.set_custom_minimum_size(glm::max(m, glm::vec2(MenuStyle::MIN_TOUCH)));
}

std::string board_tag(const nlohmann::json& row) {
    // A row with a missing or non-text tag counts as having an empty one, so a damaged save does
    // not raise a type error here.
    const nlohmann::json& t = json_read::member(row, "tag");
    return t.is_string() ? t.get<std::string>() : "";
}

// A closed star outline: `points` tips at radius r_out, notches at r_in, the first tip up.
std::vector<glm::vec2> star(glm::vec2 c, float u, int points, float r_out, float r_in) {
    std::vector<glm::vec2> p;
    // Tips and notches alternate, so there are twice as many vertices as points. Five points give
    // ten vertices 36 degrees apart, and starting at -90 degrees puts the first tip at the top
    // because y grows downwards.
    for (int i = 0; i < points * 2; ++i) {
        float a = -PI / 2.0f + float(i) * PI / float(points);
        float r = (i % 2 == 0 ? r_out : r_in) * u;
        p.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * r);
    }
    return p;
}

} // namespace

HighScores::HighScores() : CanvasLayerNode(NAME, LAYER) { set_process_mode(ProcessMode::ALWAYS); }

// ---- texts --------------------------------------------------------------------------------

char HighScores::step_letter(char letter, int dir) {
    // Anything that is not a capital letter is treated as 'A' before stepping.
    int i = (letter >= 'A' && letter <= 'Z') ? letter - 'A' : 0;
    // The remainder of a negative number is negative in C++, so 26 is added before the second
    // remainder. Stepping back from 'A' gives -1, then 25, which is 'Z'; stepping on from 'Z'
    // gives 26, then 0, which is 'A'.
    i = ((i + dir) % 26 + 26) % 26;
    return char('A' + i);
}

std::string HighScores::selection_text(int mascot) {
    std::string name = ChronoSaveManager::MASCOTS[size_t(std::clamp(mascot, 0, 5))];
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold.
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return "CHOOSE YOUR PILOT  /  " + name;
}

HighScores::RowView HighScores::row_view(const nlohmann::json& board, int i, const std::string& tag, int mascot) {
    RowView v;
    v.rank = format("%02d", i + 1);
    // Rows past the end of the board, and entries that are not objects, get dashes in a dim
    // colour. The list therefore keeps its full height with few scores or none at all.
    if (!board.is_array() || i < 0 || i >= int(board.size()) || !board[size_t(i)].is_object()) {
        v.tag = "---";
        v.level = "LV --";
        v.points = "------";
        v.color = EMPTY_ROW;
        return v;
    }
    const nlohmann::json& row = board[size_t(i)];
    v.tag = board_tag(row);
    // Levels are padded to two digits and points to six, so 7 and 4200 read "LV 07" and "004200".
    // A missing number becomes 0, and the saturating read copes with values too large for an int.
    v.level = format("LV %02d", json_read::int_saturating_or(json_read::member(row, "level"), 0));
    v.points = format("%06d", json_read::int_saturating_or(json_read::member(row, "points"), 0));
    // The row with the tag being edited counts as the player's own. It shows the mascot chosen
    // right now rather than the stored one, so the board previews the choice before it is saved.
    const bool mine = v.tag == tag;
    v.face = mine ? mascot : std::clamp(json_read::int_saturating_or(json_read::member(row, "avatar"), 0), 0, 5);
    // Being the player's own row wins over first place: a leader with the current tag is green,
    // not gold.
    v.color = mine ? SectorArt::GREEN : i == 0 ? SectorArt::DUST : Color::white();
    return v;
}

// ---- faces --------------------------------------------------------------------------------

void HighScores::draw_face(Canvas& canvas, const Rect2& area, int mascot) {
    mascot = std::clamp(mascot, 0, 5);
    // Faces are designed on a 64 unit square, and u is the size of one unit. A 32 px cell gives
    // 0.5, so the same numbers work for board rows and for the larger buttons.
    const float u = std::min(area.size.x, area.size.y) / 64.0f;
    // An area without size, as a control may have before its first layout, draws nothing.
    if (u <= 0.0f) return;
    const glm::vec2 c = area.center();
    // Converts face units measured from the centre into canvas positions, with y pointing down.
    auto at = [&](float x, float y) { return c + glm::vec2(x, y) * u; };
    const Color col = COLORS[size_t(mascot)];

    // Behind the head.
    switch (mascot) {
    // Star tips reach 29 of the 32 units available on each side, so they stick out past the head
    // drawn over them, which has a radius of 19 or 16.
    case 0: { auto s = star(c, u, 12, 29.0f, 16.0f); canvas.draw_polygon(s, col); break; }
    case 5: { auto s = star(c, u, 5, 29.0f, 16.0f); canvas.draw_polygon(s, col); break; }
    case 2:
        // Each pair is drawn by mirroring x. The ears start at the centre, and the head painted
        // afterwards hides their inner part, so no seam shows.
        for (float sx : {-1.0f, 1.0f}) {
            glm::vec2 ear[3] = {at(0, 0), at(18 * sx, -23), at(19 * sx, 0)};
            canvas.draw_polygon(ear, col);
        }
        break;
    case 3:
        for (float sx : {-1.0f, 1.0f}) {
            canvas.draw_line(at(0, 0), at(15 * sx, -21), col, 3.0f * u);
            canvas.draw_disc(at(15 * sx, -21), 5.0f * u, col);
        }
        break;
    case 4:
        for (float sx : {-1.0f, 1.0f}) canvas.draw_disc(at(19 * sx, 1), 7.0f * u, col);
        break;
    default: break;
    }

    // The head.
    canvas.draw_disc(c, (mascot == 5 ? 16.0f : 19.0f) * u, col);

    // Marks across the face.
    if (mascot == 1) canvas.draw_arc(at(-7, -67), 80.0f * u, 1.14f, 1.84f, Color::hex(0xfff3abff), 4.0f * u);
    // Drawn after the head and before the eyes, which are white on this mascot because INK on this
    // INK band would not show.
    if (mascot == 4) canvas.draw_line(at(-14, -1), at(14, -1), INK, 15.0f * u);

    // Eyes and the smile.
    const Color eye = mascot == 4 ? Color::white() : INK;
    canvas.draw_disc(at(-7, -2), 3.2f * u, eye);
    canvas.draw_disc(at(7, -2), 3.2f * u, eye);
    // The arc goes from just past 0 to just short of PI. With y pointing down that is the lower
    // half of the circle, which makes a smile.
    canvas.draw_arc(at(0, 4), 5.0f * u, 0.28f, PI - 0.28f, INK, 2.5f * u);
}

// ---- opening ------------------------------------------------------------------------------

void HighScores::ready() {
    Services* s = Services::get();
    _save = s ? &s->save() : nullptr;
    if (_save) {
        const nlohmann::json& pilot = json_read::member(_save->data, "pilot");
        // A stored tag is taken over only if it passes the validity check; otherwise _tag keeps
        // the value it had. The letter buttons index its first three characters, so it must always
        // hold at least three.
        if (pilot.is_string() && ChronoSaveManager::is_valid_tag(pilot.get<std::string>())) _tag = pilot.get<std::string>();
        _mascot = std::clamp(json_read::int_saturating_or(json_read::member(_save->data, "avatar"), 0), 0, 5);
    }
    // The order counts: building creates the controls, the refresh fills them from the pilot read
    // above, and the focus needs the first letter button to exist.
    _build();
    _refresh();
    if (_letters[0]) _letters[0]->grab_focus();
}

void HighScores::_build() {
    // The fixed size is a fallback for when there is no tree to ask.
    const glm::vec2 view = tree() ? tree()->viewport_size() : glm::vec2(1280, 720);
    Control* columns = _build_at(MenuStyle::scale_for(view));
    // Two columns side by side are wide: on a narrow window shrink the whole board to fit.
    const glm::vec2 need = columns->minimum_size();
    const float margin = 16.0f;
    // The tighter of the two directions decides. With a view 800 wide and a board that needs 1000,
    // the width gives 768 / 1000 = 0.768. The lower bound of 1 guards the division.
    const float fit = std::min((view.x - 2.0f * margin) / std::max(1.0f, need.x),
                               (view.y - 2.0f * margin) / std::max(1.0f, need.y));
    // _k holds the scale of the first build, so this second build replaces that one at a smaller
    // size. columns is gone afterwards; its size was copied before. A board that already fits is
    // never enlarged.
    if (fit < 1.0f) _build_at(_k * fit);
}

// Returns the row holding both columns, which _build measures. The label and button pointers kept
// in the class are all set again here, so none of them outlives the tree it belonged to.
Control* HighScores::_build_at(float k) {
    if (_root) {
        remove_child(_root);  // destroyed here: the overlay is rebuilt for a new window size
        _root = nullptr;
    }
    _k = k;

    auto* shade = add(std::make_unique<ColorRect>("HighScoresShade", SHADE));
    shade->set_preset(Preset::FULL_RECT);
    // The shade covers the window and stops the mouse, so clicks beside the board do not reach
    // what lies underneath.
    shade->set_mouse_filter(MouseFilter::STOP);
    _root = shade;

    auto* center = shade->make<Center>("HighScoresCenter");
    center->set_preset(Preset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto* columns = center->make<HBox>("HighScoresColumns", int(std::lround(64 * k)));
    columns->set_mouse_filter(MouseFilter::IGNORE);

    // Left column: the board.
    auto* left = columns->make<VBox>("BoardColumn", int(std::lround(8 * k)));
    left->set_mouse_filter(MouseFilter::IGNORE);
    left->add(text("BoardTitle", "HIGH SCORES", 46, SectorArt::DUST, k));
    left->add(text("BoardSubtitle", "TOP 10   /   BEST FLIGHT PER PILOT", 18, SectorArt::ICE, k));
    left->make<Control>("BoardGap")->set_custom_minimum_size({0, std::round(4 * k)});
    for (int i = 0; i < ROWS; ++i) {
        auto row_box = SectorArt::box(Color{0.06f, 0.08f, 0.16f, i % 2 ? 0.55f : 0.8f}, Color{0.2f, 0.26f, 0.42f, 0.35f},
                                      1, Color::transparent(), 0, int(std::lround(10 * k)));
        row_box->set_content_margins(std::round(14 * k), std::round(4 * k));
        auto* panel = left->make<PanelContainer>(format("Row%d", i), row_box);
        panel->set_mouse_filter(MouseFilter::IGNORE);
        auto* row = panel->make<HBox>(format("Row%dBox", i), int(std::lround(14 * k)));
        row->set_mouse_filter(MouseFilter::IGNORE);
        // Makes one text cell named after its row and part, such as "Row3Tag". _refresh looks
        // cells up by these names and skips those it cannot find, so a renamed part would silently
        // stay blank.
        auto cell = [&](const char* part, float width, TextAlign align) {
            auto* l = row->add(text(format("Row%d%s", i, part), "", 22, Color::white(), k));
            l->set_custom_minimum_size({std::round(width * k), 0});
            l->set_align(align);
            l->set_valign(VAlign::CENTER);
            return l;
        };
        cell("Rank", 40, TextAlign::LEFT);
        auto* face = row->add(std::make_unique<FaceView>(format("Row%dFace", i)));
        face->set_custom_minimum_size(glm::vec2(std::round(32 * k)));
        cell("Tag", 76, TextAlign::LEFT);
        cell("Level", 92, TextAlign::LEFT);
        cell("Points", 118, TextAlign::RIGHT);
    }
    // This line is written at build time and is not touched by _refresh, since editing the pilot
    // does not change it.
    left->add(text("EscapeRank", escape_rank_text(_save ? _save->escape_best_rank() : std::string()), 18,
                   SectorArt::AMBER, k));

    // Right column: the pilot.
    auto* right = columns->make<VBox>("PilotColumn", int(std::lround(10 * k)));
    right->set_mouse_filter(MouseFilter::IGNORE);
    right->set_alignment(BoxAlign::CENTER);
    auto centred = [&](std::unique_ptr<Label> l) {
        l->set_align(TextAlign::CENTER);
        return right->add(std::move(l));
    };
    centred(text("InitialsTitle", "ENTER INITIALS", 29, SectorArt::DUST, k));
    centred(text("InitialsHint", "Your next flight scores under this name.", 19, Color::white(), k));

    auto* letters_row = right->make<HBox>("LetterColumns", int(std::lround(18 * k)));
    letters_row->set_alignment(BoxAlign::CENTER);
    letters_row->set_mouse_filter(MouseFilter::IGNORE);
    // One column per character of _tag. Pressing the letter itself steps forward just like the
    // plus button, and the slot is captured by value for the handlers.
    for (int slot = 0; slot < 3; ++slot) {
        auto* col = letters_row->make<VBox>(format("LetterColumn%d", slot), int(std::lround(6 * k)));
        col->set_mouse_filter(MouseFilter::IGNORE);
        auto* plus = col->make<Button>(format("Plus%d", slot), "+");
        dress(*plus, k, 28, {74, 52});
        plus->pressed.connect(this, [this, slot] { change_letter(slot, +1); });
        auto* letter = col->make<Button>(format("Letter%d", slot), std::string(1, _tag[size_t(slot)]));
        dress(*letter, k, 46, {74, 80});
        letter->pressed.connect(this, [this, slot] { change_letter(slot, +1); });
        _letters[size_t(slot)] = letter;
        auto* minus = col->make<Button>(format("Minus%d", slot), "-");
        dress(*minus, k, 28, {74, 52});
        minus->pressed.connect(this, [this, slot] { change_letter(slot, -1); });
    }

    _selection = centred(text("SelectionLine", "", 20, SectorArt::DUST, k));

    auto* mascots = right->make<HBox>("MascotRow", int(std::lround(10 * k)));
    mascots->set_alignment(BoxAlign::CENTER);
    mascots->set_mouse_filter(MouseFilter::IGNORE);
    // Six buttons, matching the range 0 to 5 that mascots are clamped to throughout.
    for (int m = 0; m < 6; ++m) {
        auto* b = mascots->add(std::make_unique<MascotButton>(format("Mascot%d", m), m));
        dress(*b, k, 18, {58, 58});
        b->set_tooltip(ChronoSaveManager::MASCOTS[size_t(m)]);
        b->pressed.connect(this, [this, m] { pick_mascot(m); });
        _mascots[size_t(m)] = b;
    }

    auto* scoring = centred(text("ScoringText",
                                 "100 per level  /  1,000 per star\n500 per jewel  /  500 for one burn\nUp to 1,000 for "
                                 "remaining heat",
                                 18, SectorArt::ICE, k));
    scoring->set_line_spacing(std::round(3 * k));

    auto* save = right->make<Button>("SaveButton", "SAVE & RETURN");
    dress(*save, k, 24, {300, 60});
    save->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    save->pressed.connect(this, [this] { close(); });
    centred(text("DeviceOnly", "THIS DEVICE ONLY", 17, SectorArt::GREEN, k));
    return columns;
}

// ---- changes ------------------------------------------------------------------------------

std::string HighScores::escape_rank_text(const std::string& best) {
    return best.empty() ? std::string("SURFACE ESCAPE   /   NOT FLOWN YET")
                        : "SURFACE ESCAPE   /   BEST RANK " + best;
}

void HighScores::change_letter(int slot, int dir) {
    // After closing has begun the pilot has already been handed to the save, so later presses must
    // not change it.
    if (_closing || slot < 0 || slot > 2) return;
    _tag[size_t(slot)] = step_letter(_tag[size_t(slot)], dir);
    if (_save) {
        const nlohmann::json& board = json_read::member(_save->data, "high_scores");
        if (board.is_array())
            for (const auto& row : board)
                if (board_tag(row) == _tag) {
                    // When the new initials already stand on the board, the mascot follows that
                    // row. Stepping "ABB" to "ABC" while ABC is stored with avatar 4 selects
                    // mascot 4. The first match ends the search, and with no match the mascot
                    // stays as it was.
                    _mascot = std::clamp(json_read::int_saturating_or(json_read::member(row, "avatar"), 0), 0, 5);
                    break;
                }
    }
    _refresh();
}

void HighScores::pick_mascot(int mascot) {
    if (_closing) return;
    // A mascot chosen by hand replaces the one found through the tag, until a letter change lands
    // on a stored tag again.
    _mascot = std::clamp(mascot, 0, 5);
    _refresh();
}

void HighScores::_refresh() {
    const float k = _k;
    // Writes the pilot's current state into existing nodes without creating or removing any, so
    // the keyboard focus survives each press.
    if (_selection) _selection->set_text(selection_text(_mascot));
    for (int slot = 0; slot < 3; ++slot)
        if (_letters[size_t(slot)]) _letters[size_t(slot)]->set_text(std::string(1, _tag[size_t(slot)]));
    const Color dark{0.04f, 0.05f, 0.11f, 0.95f};
    for (int m = 0; m < 6; ++m) {
        Button* b = _mascots[size_t(m)];
        if (!b) continue;
        const bool chosen = m == _mascot;
        const Color border = chosen ? SectorArt::DUST : DIM_BORDER;
        const Color fill = chosen ? lerp(dark, SectorArt::DUST, 0.12f) : dark;
        // Replaces the styles that dress gave these buttons. The chosen one has a gold border, a
        // tinted fill and a glow even at rest; the others get the dim border and no glow.
        b->set_styles(button_box(k, border, fill, chosen ? 12.0f : 0.0f),
                      button_box(k, border.lightened(0.3f), lerp(fill, border, 0.12f), 10.0f),
                      button_box(k, border.lightened(0.45f), lerp(fill, border, 0.24f), 14.0f));
    }
    // A lasting empty array for the reference below to bind to when there is no save; every row
    // then shows its dashes.
    static const nlohmann::json no_board = nlohmann::json::array();
    const nlohmann::json& board = _save ? json_read::member(_save->data, "high_scores") : no_board;
    for (int i = 0; i < ROWS; ++i) {
        RowView v = row_view(board, i, _tag, _mascot);
        auto set = [&](const char* part, const std::string& s) {
            if (auto* l = find<Label>(format("Row%d%s", i, part))) {
                l->set_text(s);
                l->set_color(v.color);
            }
        };
        set("Rank", v.rank);
        set("Tag", v.tag);
        set("Level", v.level);
        set("Points", v.points);
        // The cast yields null if the node is missing or of another type, and the row is then left
        // alone.
        if (auto* f = dynamic_cast<FaceView*>(find_node(format("Row%dFace", i)))) f->mascot = v.face;
    }
}

// ---- closing ------------------------------------------------------------------------------

void HighScores::close() {
    if (_closing) return;
    _closing = true;
    // Both the button and a back or cancel press end up here, so each way of closing keeps the
    // edited pilot; there is no path that discards it.
    if (_save) _save->select_pilot(_tag, _mascot);
    hide();
    // Removed at the end of this frame; until then it keeps swallowing closing requests.
    if (SceneTree* t = tree()) {
        // The layer could be destroyed before the deferred call runs. The weak token does not keep
        // it alive but tells whether it still exists, and it must be checked before anything is
        // reached through the captured this.
        std::weak_ptr<void> life = life_token();
        t->call_deferred([this, life] {
            if (!life.expired()) queue_free();
        });
    } else {
        // With no tree there is no deferred call to wait for, so the node is queued for removal
        // directly.
        queue_free();
    }
}

void HighScores::input(InputEvent& event) {
    const bool closing_request = event.type == InputType::BACK ? event.pressed : event.is_action_pressed(ACTION_CANCEL);
    if (!closing_request) return;
    // Marked as handled even when closing is already under way, in which case close itself returns
    // without doing anything.
    event.handled = true;
    close();
}

void HighScores::notification(Notification what) {
    CanvasLayerNode::notification(what);
    // The tree is needed for the new window size, and while closing there is no point in building
    // an overlay that is about to be removed.
    if (what != Notification::WINDOW_RESIZED || _closing || !is_ready() || !tree()) return;
    _build();
    _refresh();
    // The rebuild destroyed whichever button had the focus, so it goes back to the first letter as
    // on opening. The edited tag and mascot live in the class and are kept.
    if (_letters[0]) _letters[0]->grab_focus();
}

} // namespace kel::game
