// A body that stays where it is put: terrain, rocks, walls, anchors. Code may
// still place it again; the world follows. Things that move every tick should
// be an AnimatableBody, which Bullet keeps in its faster moving-object tree.
#pragma once

#include "engine/physics/CollisionObject.h"

namespace kel {

class StaticBody : public CollisionObject {
public:
    explicit StaticBody(std::string name = "StaticBody") : CollisionObject(std::move(name), Kind::STATIC) {}
};

} // namespace kel
