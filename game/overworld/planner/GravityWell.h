// GravityWell: one body of the star map (a gas giant, a black hole, a star or the Heliovore's
// lure): its pull, the event horizon inside which it acts on the planet (drawn as a faint
// ring), and its look, set by its type from the mass it had when it entered the map.
// Redrawn every frame (the lure pulses). Map units, in the star map's space.
#pragma once

#include "engine/gfx/Color.h"
#include "engine/gfx/nodes/Node2D.h"

#include <string>

namespace kel::game {

class GravityWell : public Node2D {
public:
    /// However small the map is drawn, a body is at least this many pixels across its radius.
    static constexpr float MIN_PIXELS = 6.0f;

    explicit GravityWell(std::string name = "GravityWell") : Node2D(std::move(name)) {}

    float mass = 100.0f;                  ///< gravity strength
    float event_horizon_radius = 30.0f;   ///< map units; inside it the body acts on the planet
    std::string body_type = "gas_giant";  ///< "gas_giant", "black_hole", "star" or "leviathan_lure"

    float visual_radius = 0.0f;           ///< set on creation by type
    Color color = Color::white();         ///< set on creation by type
    double elapsed = 0.0;                 ///< seconds, drives the lure's pulse

    /// Sets visual_radius and color from body_type and mass (what entering the map does).
    void apply_look();
    /// The lure's drawn radius now (its pulse); the visual radius for the others.
    float drawn_radius() const;

    void draw(Canvas& canvas) override;

protected:
    void ready() override { apply_look(); }
    void process(double dt) override { elapsed += dt; }
};

} // namespace kel::game
