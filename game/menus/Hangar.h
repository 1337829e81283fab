// Hangar: the shop and trophy room of the stardust economy (scenes/ui/Hangar): planet
// skins and trails to buy and equip, with live previews, and the medals with progress.
#pragma once

// Reads in the order the player meets it: entering (music, the header, the tabs), showing
// a tab (the shop grids or the medal list, rebuilt after every purchase or equip), the
// previews drawn every frame, then back. Purchases and equips are saved at once by Rewards.
// Laid out in window pixels at the interface scale of MenuStyle, and built again when the
// window changes size.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/ui/Control.h"

namespace kel {
class Button;
class Label;
} // namespace kel

namespace kel::game {

class ChronoSaveManager;
struct Trail;

class Hangar : public Control {
public:
    static constexpr const char* PATH = "scenes/ui/Hangar";
    static constexpr const char* LEVELS_PATH = "scenes/ui/LevelSelect";
    enum Tab { PLANETS = 0, TRAILS = 1, MEDALS = 2 };

    /// The action button of one shop card.
    struct CardAction {
        enum Kind { EQUIPPED, EQUIP, BUY, NEED } kind = EQUIPPED;
        std::string text;     ///< "EQUIPPED", "EQUIP", the price "150", "NEED 150 MORE"
        bool enabled = false;
    };

    Hangar();
    ~Hangar() override;

    // ---- rules (shared with tests) ----
    static CardAction card_action(bool equipped, bool owned, int price, int balance);
    /// "MEDALS  3/15".
    static std::string medals_caption(int earned, int total);
    /// Medal table indices in listing order: those not earned first, then the earned ones,
    /// each group in table order.
    static std::vector<int> medal_order(ChronoSaveManager& save);

    // ---- state ----
    int tab() const { return _tab; }
    void show_tab(int i);
    /// What pressing a card's button does: buy (and equip) or equip.
    void buy(const std::string& kind, const std::string& id, int price);
    void equip(const std::string& kind, const std::string& id);
    void go_back();

    /// Every effect the screen plays: name, level in dB, pitch.
    Signal<std::string_view, float, float> sfx_played;

protected:
    void ready() override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;
    void notification(Notification what) override;

private:
    void _build();
    void _style_tabs();
    void _build_shop(bool skins);
    void _build_medals();
    Control* _new_area();
    void _play(std::string_view name, float db, float pitch);
    void _draw_trail(Canvas& canvas, glm::vec2 size, const Trail& trail) const;

    ChronoSaveManager* _save = nullptr;
    float _k = 1.0f;
    double _clock = 0.0;
    int _tab = PLANETS;
    bool _leaving = false;
    std::string _medals_caption;   // taken at entry and kept while the screen is open
    Control* _content = nullptr;
    Control* _area = nullptr;      // the tab's content, rebuilt for every showing
    Label* _balance = nullptr;
    std::array<Button*, 3> _tabs{};
};

} // namespace kel::game
