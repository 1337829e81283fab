// A body moved by code or a tween (a lift, a shifting tectonic plate, the
// thruster): it pushes nothing itself, but a CharacterBody standing on it is
// carried along by its motion, turns included. Move it in physics_process to
// keep its drawing and its riders in step at every frame rate; moved from
// frame code or a tween it still carries riders, at the next tick.
#pragma once

#include "engine/physics/CollisionObject.h"

namespace kel {

class AnimatableBody : public CollisionObject {
public:
    explicit AnimatableBody(std::string name = "AnimatableBody") : CollisionObject(std::move(name), Kind::ANIMATABLE) {}
};

} // namespace kel
