// The stage both films play on, the opening film and the story chapters: back to front the
// nebula, the film world (a fixed 1600 x 700 world fitted into the window), the frost
// vignette, the text layer (a prepared layout) and a black cover. It fits the world to the
// window, shakes it with a random generator of its own (seeded per film, so a replayed
// film shakes the same), and fades the cover in and out.
//
//   _stage = std::make_unique<FilmStage>(*this, LAYOUT, glm::vec2(40, 60), 0x1a7e0u);
//   _stage->world->add(...);           // the film's sprites and passes
//   _stage->place_world(14.0f * shake); // every frame
#pragma once

#include "engine/core/Rng.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace kel {
class CanvasLayerNode;
class ColorRect;
class Node;
class Tween;
} // namespace kel

namespace kel::game {

class FrostVignette;

class FilmStage {
public:
    static constexpr glm::vec2 WORLD{1600.0f, 700.0f};  ///< the film world, world units

    /// Builds the layers under `owner` and loads the text layer from `layout` (an empty
    /// control when it cannot be had). The fit keeps `margins` window px free across and
    /// down, around the centred world.
    FilmStage(Node& owner, std::string_view layout, glm::vec2 margins, std::uint64_t shake_seed);
    FilmStage(const FilmStage&) = delete;
    FilmStage& operator=(const FilmStage&) = delete;

    CanvasLayerNode* back = nullptr;        ///< the nebula's layer
    CanvasLayerNode* world = nullptr;       ///< the film world, placed by place_world
    CanvasLayerNode* text_layer = nullptr;  ///< window pixels
    ColorRect* nebula = nullptr;
    FrostVignette* vignette = nullptr;
    Node* text = nullptr;                   ///< the prepared layout's root
    ColorRect* cover = nullptr;             ///< starts opaque

    /// Fits the world to a window of `viewport` px and sets the nebula's aspect to it.
    void fit(glm::vec2 viewport);
    float scale() const { return _scale; }       ///< window px per world unit
    glm::vec2 offset() const { return _offset; } ///< the world's origin in the window, px

    /// Places the world for this frame, moved by a fresh random offset of up to `amplitude`
    /// world units on each axis (0: still).
    void place_world(float amplitude);
    /// The offset place_world chose this frame, world units.
    glm::vec2 shake() const { return _shake; }

    /// Fades the cover's opacity to `to` over `seconds`, then calls `then`.
    void fade_cover(float to, double seconds, std::function<void()> then = {});
    bool cover_clear() const;

private:
    Node& _owner;
    glm::vec2 _margins;
    Rng _rng;
    float _scale = 1.0f;
    glm::vec2 _offset{0.0f};
    glm::vec2 _shake{0.0f};
    std::shared_ptr<Tween> _cover_tween;
};

} // namespace kel::game
