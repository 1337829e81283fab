// Development screen ("--gallery"): every 2D shader over its parameter range, the particle
// bursts, buttons in every state, the heading fonts, palette, panels and stardust signs, on
// three pages (Left/Right, 1-3 or the tabs; Escape quits). Not part of the campaign.
//
// Each exhibit is a "tile": an opaque dark panel whose content area shows one thing, with
// its caption in a strip below. tiles() lists them so rendering checks can look inside each.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Node.h"

namespace kel {
class Button;
class CanvasLayerNode;
class Control;
class ParticleEmitter2D;
} // namespace kel

namespace kel::game {

class Gallery : public Node {
public:
    static constexpr const char* PATH = "scenes/dev/Gallery";
    static constexpr int PAGE_COUNT = 3;
    static constexpr float WORLD_W = 1600.0f; // the pages are laid out in this world, fitted
    static constexpr float WORLD_H = 900.0f;  // to the window

    explicit Gallery(int first_page = 0);
    ~Gallery() override;
    /// For the screen registry.
    static std::unique_ptr<Node> create() { return std::make_unique<Gallery>(); }

    void show_page(int page);
    /// The keys both development galleries share: cancel or back quits, Left/Right and the
    /// digit keys turn the page (`show` is called with the new page). True when `event` was
    /// one of them, and then it is marked handled.
    static bool handle_page_keys(Node& screen, InputEvent& event, int page, int page_count,
                                 const std::function<void(int)>& show);
    int page() const { return _page; }

    struct Tile {
        std::string caption;
        int page = 0;
        Control* content = nullptr; // the exhibit's area (the caption strip excluded)
    };
    const std::vector<Tile>& tiles() const { return _tiles; }
    /// Every shader the pages draw with ("shaders/planet", ...).
    static const std::vector<std::string>& shader_names();

protected:
    void ready() override;
    void process(double dt) override;
    void input(InputEvent& event) override;

private:
    struct Fired {
        ParticleEmitter2D* emitter;
        glm::vec2 at, dir;
        double next;
    };
    Control* _tile(Control* page, int page_index, const std::string& caption, glm::vec2 pos, glm::vec2 size);
    Control* _section(Control* page, const std::string& text, glm::vec2 pos);
    void _build_header(Control* root);
    void _build_bodies(Control* page);
    void _build_sky(Control* page);
    void _build_kit(Control* page);

    int _page = 0;
    double _time = 0.0;
    CanvasLayerNode* _layer = nullptr;
    std::vector<Control*> _pages;
    std::vector<Button*> _tabs;
    Button* _show_hover = nullptr; // exhibits held in one state
    Button* _show_focus = nullptr;
    std::vector<Tile> _tiles;
    std::vector<Fired> _bursts;
};

} // namespace kel::game
