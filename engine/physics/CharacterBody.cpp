#include "engine/physics/CharacterBody.h"

#include "engine/physics/CollisionShape.h"
#include "engine/physics/PhysicsWorld.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel {

namespace {

constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};
constexpr int MAX_PLANES = 8;
constexpr int DEPENETRATION_ROUNDS = 4;

float horizontal_length(glm::vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The part of v that does not run into the plane with normal n.
glm::vec3 clip(glm::vec3 v, glm::vec3 n) {
    const float into = glm::dot(v, n);
    return into < 0.0f ? v - n * into : v;
}

} // namespace

struct CharacterBody::Hit {
    CollisionObject* collider = nullptr;
    float fraction = 1.0f;
    glm::vec3 point{0.0f}, normal{0.0f};
    explicit operator bool() const { return collider != nullptr; }
};

CharacterBody::CharacterBody(std::string name) : CollisionObject(std::move(name), Kind::CHARACTER) {}

void CharacterBody::ready() {
    bool has_shape = false;
    for (const auto& c : children())
        if (dynamic_cast<CollisionShape*>(c.get())) has_shape = true;
    if (!has_shape)
        add_shape(PhysicsShape::capsule(DEFAULT_RADIUS, DEFAULT_HEIGHT),
                  Transform3D{glm::mat3(1.0f), {0.0f, DEFAULT_HEIGHT * 0.5f, 0.0f}});
    _read_capsule();
}

void CharacterBody::_world_changed(bool in_world) {
    if (in_world) _read_capsule();
}

void CharacterBody::_read_capsule() {
    // The first enabled capsule (or sphere) child is the moving shape.
    for (const auto& c : children()) {
        auto* cs = dynamic_cast<CollisionShape*>(c.get());
        if (!cs || cs->is_disabled()) continue;
        const PhysicsShape& s = cs->shape();
        if (s.type != ShapeType::CAPSULE && s.type != ShapeType::SPHERE) continue;
        _radius = std::max(s.radius, 0.01f);
        _height = s.type == ShapeType::SPHERE ? 2.0f * _radius : std::max(s.height, 2.0f * _radius);
        _offset = cs->position();
        return;
    }
}


bool CharacterBody::_is_floor(glm::vec3 n) const { return n.y >= std::cos(floor_max_angle) - 1e-4f; }

bool CharacterBody::_is_ceiling(glm::vec3 n) const { return -n.y >= std::cos(floor_max_angle) - 1e-4f; }

// ---- sweeping ------------------------------------------------------------------------

CapsuleSweep CharacterBody::_capsule_at(glm::vec3 origin, glm::vec3 motion) const {
    CapsuleSweep s;
    s.center = _center(origin);
    s.motion = motion;
    s.radius = _radius;
    s.height = _height;
    s.collision_mask = collision_mask();
    s.exclude = this;
    return s;
}

CharacterBody::Hit CharacterBody::_sweep(glm::vec3 origin, glm::vec3 motion) {
    Hit out;
    PhysicsWorld* w = world();
    if (!w) return out;
    const SweepHit h = w->sweep_capsule(_capsule_at(origin, motion));
    out.collider = h.collider;
    out.fraction = h.fraction;
    out.point = h.point;
    out.normal = h.normal;
    return out;
}

glm::vec3 CharacterBody::_travel(glm::vec3 origin, glm::vec3 motion, const Hit& hit) const {
    if (!hit) return origin + motion;
    const float len = glm::length(motion);
    if (len < 1e-9f) return origin;
    const glm::vec3 dir = motion / len;
    // Stop `skin` short of the surface, measured along its normal.
    const float into = std::max(-glm::dot(dir, hit.normal), 0.2f);
    const float travel = std::max(0.0f, hit.fraction * len - skin / into);
    return origin + dir * travel;
}

void CharacterBody::_touch(const Hit& hit) {
    SlideCollision c;
    c.collider = hit.collider;
    c.point = hit.point;
    c.normal = hit.normal;
    _collisions.push_back(c);
    if (_is_floor(hit.normal)) {
        _on_floor = true;
        _floor_normal = hit.normal;
        _floor = hit.collider;
    } else if (_is_ceiling(hit.normal)) {
        _on_ceiling = true;
    } else {
        _on_wall = true;
        _wall_normal = hit.normal;
    }
}

// ---- the move ---------------------------------------------------------------------------

void CharacterBody::move_and_slide(double dt) {
    glm::vec3 origin = global_position();
    const glm::vec3 start = origin;
    const bool was_on_floor = _on_floor;
    _collisions.clear();
    _on_floor = _on_wall = _on_ceiling = false;
    _floor_normal = UP;
    _wall_normal = glm::vec3(0.0f);
    const float fdt = float(dt);
    PhysicsWorld* w = world();
    if (w) w->_flush();
    if (!w || active_shape_count() == 0 || fdt <= 0.0f) {
        // Nothing to collide with (or no shape to collide as): it just goes.
        _floor.reset();
        origin += velocity * std::max(fdt, 0.0f);
        set_global_position(origin);
        _real_velocity = velocity;
        return;
    }

    if (was_on_floor) _ride_platform(origin, dt);
    else _platform_velocity = glm::vec3(0.0f);
    _depenetrate(origin);
    _slide(origin, velocity * fdt, was_on_floor);
    if (!_on_floor && was_on_floor && velocity.y <= 0.0f) _snap_to_floor(origin);

    if (_on_floor) {
        if (CollisionObject* f = _floor.get()) _floor_last = f->global_transform();
    } else {
        if (was_on_floor && platform_on_leave_add_velocity) velocity += _platform_velocity;
        _platform_velocity = glm::vec3(0.0f);
        _floor.reset();
    }
    _real_velocity = (origin - start) / fdt;
    set_global_position(origin);
}

void CharacterBody::teleport(glm::vec3 position) {
    set_global_position(position);
    reset_physics_interpolation();
    _on_floor = _on_wall = _on_ceiling = false;
    _floor.reset();
    _platform_velocity = glm::vec3(0.0f);
}

void CharacterBody::_ride_platform(glm::vec3& origin, double dt) {
    _platform_velocity = glm::vec3(0.0f);
    CollisionObject* f = _floor.get();
    if (!f || !f->_in_world()) return;
    const Transform3D now = f->global_transform();
    if (now == _floor_last) return;
    const Transform3D delta = now * _floor_last.affine_inverse();
    const glm::vec3 carry = delta.xform(origin) - origin;
    // A turning floor turns its rider about the vertical too.
    const glm::vec3 ahead = delta.xform_dir(glm::vec3(0.0f, 0.0f, -1.0f));
    if (horizontal_length(ahead) > 1e-6f) {
        const float yaw = std::atan2(-ahead.x, -ahead.z);
        if (std::abs(yaw) > 1e-7f) set_rotation(rotation() + glm::vec3(0.0f, yaw, 0.0f));
    }
    _floor_last = now;
    if (glm::dot(carry, carry) < 1e-14f) return;
    _platform_velocity = carry / float(dt);
    origin = _travel(origin, carry, _sweep(origin, carry));
}

void CharacterBody::_depenetrate(glm::vec3& origin) {
    PhysicsWorld* w = world();
    for (int i = 0; i < DEPENETRATION_ROUNDS; ++i) {
        const std::vector<Penetration> pens = w->capsule_penetrations(_capsule_at(origin, glm::vec3(0.0f)));
        if (pens.empty()) return;
        const Penetration& p = pens.front();
        const float depth = p.depth + skin * 0.5f;
        // Something under it came up into it: lift it straight up, so it does not creep along a slope.
        if (_is_floor(p.normal)) origin.y += depth / std::max(p.normal.y, 0.2f);
        else origin += p.normal * depth;
    }
}

void CharacterBody::_slide(glm::vec3& origin, glm::vec3 motion, bool was_on_floor) {
    glm::vec3 planes[MAX_PLANES];
    int count = 0;
    const glm::vec3 wanted = motion;
    const float cos_max = std::cos(floor_max_angle);
    for (int i = 0; i < max_slides && glm::dot(motion, motion) > 1e-12f; ++i) {
        const Hit hit = _sweep(origin, motion);
        const glm::vec3 next = _travel(origin, motion, hit);
        glm::vec3 rest = motion - (next - origin);
        origin = next;
        if (!hit) break;
        _touch(hit);
        glm::vec3 n = hit.normal;
        const bool floor = n.y >= cos_max - 1e-4f;
        const bool ceiling = -n.y >= cos_max - 1e-4f;
        if (!floor && !ceiling && (was_on_floor || _on_floor)) {
            // A wall met while walking: a low ledge is stepped onto...
            if (step_height > 0.0f && _step_up(origin, rest)) break;
            // ...anything else is slid along without lifting the body.
            const glm::vec3 flat(n.x, 0.0f, n.z);
            if (horizontal_length(flat) > 1e-4f) n = glm::normalize(flat);
        }

        // The velocity loses what the surface took.
        if (floor && floor_stop_on_slope) velocity.y = std::max(velocity.y, 0.0f);
        else velocity = clip(velocity, n);

        // Falling straight onto a floor it can stand on: it stays where it lands.
        if (floor && floor_stop_on_slope && horizontal_length(rest) <= 0.05f * std::abs(rest.y)) break;

        if (count < MAX_PLANES) planes[count++] = n;
        rest = clip(rest, n);
        // Into an earlier surface again: follow the crease of the two, or stop.
        for (int j = 0; j < count - 1; ++j) {
            if (glm::dot(rest, planes[j]) >= -1e-7f) continue;
            glm::vec3 crease = glm::cross(planes[j], n);
            const float cl = glm::length(crease);
            if (cl < 1e-5f) {
                rest = glm::vec3(0.0f);
                break;
            }
            crease /= cl;
            rest = crease * glm::dot(rest, crease);
            for (int k = 0; k < count - 1; ++k)
                if (k != j && glm::dot(rest, planes[k]) < -1e-7f) rest = glm::vec3(0.0f);
            break;
        }
        // Never turned back against the way it was going: that is how corners jitter.
        if (glm::dot(rest, wanted) <= 0.0f) break;
        motion = rest;
    }
}

bool CharacterBody::_step_up(glm::vec3& origin, glm::vec3 motion) {
    glm::vec3 ahead(motion.x, 0.0f, motion.z);
    const float len = horizontal_length(ahead);
    if (len < 1e-5f) return false;
    // Up there it goes at least its foot's radius ahead: with only the tick's leftover (a
    // centimetre on the first tick from rest) the rounded foot came down on the ledge's edge,
    // too steep to stand on, and the step was refused.
    const float reach = _radius + 2.0f * skin;
    if (len < reach) ahead *= reach / len;
    const glm::vec3 up(0.0f, step_height, 0.0f);
    const glm::vec3 raised = _travel(origin, up, _sweep(origin, up));
    const float rise = raised.y - origin.y;
    if (rise < 1e-3f) return false;
    const glm::vec3 moved = _travel(raised, ahead, _sweep(raised, ahead));
    if (horizontal_length(moved - raised) < 1e-4f) return false;  // blocked up there too
    const glm::vec3 down(0.0f, -(rise + skin), 0.0f);
    const Hit land = _sweep(moved, down);
    if (!land || !_is_floor(land.normal)) return false;  // nothing to stand on at the top
    const glm::vec3 landed = _travel(moved, down, land);
    if (landed.y < origin.y - 1e-4f) return false;
    origin = landed;
    _touch(land);
    return true;
}

void CharacterBody::_snap_to_floor(glm::vec3& origin) {
    if (floor_snap_length <= 0.0f) return;
    const glm::vec3 down(0.0f, -(floor_snap_length + skin), 0.0f);
    const Hit hit = _sweep(origin, down);
    if (!hit || !_is_floor(hit.normal)) return;
    origin = _travel(origin, down, hit);
    _touch(hit);
}

} // namespace kel
