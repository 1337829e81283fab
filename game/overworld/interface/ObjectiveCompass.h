// The HUD's compass ("ObjectiveCompass"): a full-screen drawing that marks the
// waypoint target with a gold bracket reticle when it is on screen, or with an
// arrow on a rectangle inset from the screen's edges pointing toward it
// (a target behind the camera points the other way). Redrawn every frame,
// only in gameplay and only with a target and a camera.
#pragma once

#include "engine/gfx/Math2D.h"
#include "engine/ui/Control.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <span>
#include <vector>

namespace kel::game {

class ObjectiveCompass : public Control {
public:
    static constexpr float MARGIN = 46.0f;     ///< pixels kept free at the screen edges
    static constexpr float ARROW_SIZE = 11.0f; ///< pixels from the arrow's point to its tip
    static constexpr float RETICLE_HALF = 9.0f; ///< the bracket's corners from its centre, pixels
    static constexpr float RETICLE_ARM = 5.0f;  ///< each corner's arms, pixels
    static constexpr float CLEARANCE = 4.0f;    ///< pixels kept between the marker and a HUD panel
    // (all at interface scale 1: drawn and kept larger with the HUD's own scale)

    /// What the compass draws for a projected target.
    struct Marker {
        enum Kind { NONE, RETICLE, ARROW } kind = NONE;
        glm::vec2 pos{0.0f};  ///< reticle centre or arrow base point, viewport pixels
        glm::vec2 dir{0.0f};  ///< the arrow's unit direction
        float scale = 1.0f;   ///< the size it is drawn at (the HUD's scale)
        /// How far from `pos` its strokes reach, outline included, pixels.
        float reach() const;
    };
    /// Where the marker goes for a target projected to `projected` (viewport pixels)
    /// in a viewport of `viewport` pixels; `behind` mirrors it through the centre.
    /// `scale` sizes the marker and the edge margin like the HUD's text. A marker
    /// that would lie on one of `keep_clear` (the HUD's panels, viewport pixels)
    /// becomes an arrow moved in toward the centre until it clears them: a target
    /// behind the objective shows as an arrow below it pointing up.
    static Marker place(glm::vec2 projected, bool behind, glm::vec2 viewport, float scale = 1.0f,
                        std::span<const Rect2> keep_clear = {});

    ObjectiveCompass();

    /// Controls of the same layer the marker never covers (hidden ones are ignored).
    void keep_clear_of(std::vector<const Control*> controls) { _keep_clear = std::move(controls); }
    /// The rectangles it keeps clear of now, viewport pixels (a buffer reused every frame).
    std::span<const Rect2> keep_clear_rects() const;

    /// The marker of the last drawn frame (NONE when nothing was drawn).
    const Marker& last_marker() const { return _last; }

    void draw(Canvas& canvas) override;

private:
    Marker _marker_now() const;
    Node* _runner() const;

    mutable Node* _runner_node = nullptr;
    mutable std::weak_ptr<void> _runner_life;
    std::vector<const Control*> _keep_clear;
    mutable std::vector<Rect2> _panels;
    Marker _last;
};

} // namespace kel::game
