/*
 * Keeps one Bullet collision world per scene tree, answers ray, capsule sweep and penetration
 * queries against it, and runs the trigger areas' pass on each physics step. Changed objects wait
 * in _dirty until _flush rebuilds them, which the three public queries and _step do first, so
 * results reflect current shapes. With _closed_form set, capsule queries leave plain height fields
 * out of Bullet's tests and ask HeightField instead, then merge both results. Objects are held as
 * raw pointers, so _remove must take them off the lists before they die.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/NodeRef.h"
#include "engine/core/SceneTree.h"
#include "engine/physics/BulletGlm.h"
#include "engine/physics/CollisionObject.h"
#include "engine/physics/TriggerArea.h"

#include <btBulletCollisionCommon.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <map>

namespace kel {

namespace {

// One world per tree. The tree owns it (through its physics stage); this only finds it.
std::map<const SceneTree*, std::weak_ptr<PhysicsWorld>>& registry() {
    // The entries are weak so that the registry does not keep a world alive after its tree has
    // dropped the physics stage.
    static std::map<const SceneTree*, std::weak_ptr<PhysicsWorld>> r;
    return r;
}

// The cast is unchecked: an object added to this world must carry its CollisionObject pointer as
// Bullet user pointer, or none at all.
CollisionObject* object_of(const btCollisionObject* o) {
    return o ? static_cast<CollisionObject*>(o->getUserPointer()) : nullptr;
}

CollisionObject* object_of(const btBroadphaseProxy* p) {
    return p ? object_of(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

// The rule every query shares: on a layer the query sees, not excluded.
bool seen(const CollisionObject* co, std::uint32_t mask, const CollisionObject* const* exclude, size_t n_exclude,
          bool areas) {
    // Only the object's layers are compared with the query's mask; the object's own mask plays no
    // part. Layer bits 0b0100 against mask 0b0110 share a bit and pass.
    if (!co || (co->collision_layer() & mask) == 0) return false;
    if (co->is_area() && !areas) return false;
    for (size_t i = 0; i < n_exclude; ++i)
        if (exclude[i] == co) return false;
    return true;
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    // The query is held by reference, so it must outlive the callback.
    RayCallback(const RayQuery& q)
        : ClosestRayResultCallback(to_bt(q.from), to_bt(q.to)), query(q) {}
    const RayQuery& query;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return seen(object_of(proxy), query.collision_mask, query.exclude.data(), query.exclude.size(), query.hit_areas);
    }
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const CapsuleSweep& s, btVector3 from, btVector3 to, bool skip_grids)
        : ClosestConvexResultCallback(from, to), sweep(s), skip_grids(skip_grids) {}
    const CapsuleSweep& sweep;
    bool skip_grids;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const CollisionObject* co = object_of(proxy);
        if (!seen(co, sweep.collision_mask, &sweep.exclude, 1, false)) return false;
        // seen() has already refused a null object, so co can be used here. Plain grids are
        // skipped because sweep_capsule tests them through _each_grid.
        return !(skip_grids && co->_plain_height_field(nullptr));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        // Bullet reports the normal either in world space or in the hit object's frame; it has to
        // be in world space before it is compared with the motion.
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface the capsule touches but is moving away from (or along) does not stop it.
        if (n.dot(to_bt(sweep.motion)) >= 0.0f) return m_closestHitFraction;
        // The base class records the hit and lowers m_closestHitFraction. The early return above
        // hands back the old fraction instead, so an ignored surface does not hide one farther
        // along.
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }
};

struct ContactCallback : btCollisionWorld::ContactResultCallback {
    explicit ContactCallback(const btCollisionObject* self) : self(self) {}
    const btCollisionObject* self;
    std::uint32_t mask = ALL_LAYERS;
    const CollisionObject* exclude = nullptr;
    bool areas = false, statics = true, skip_grids = false;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const CollisionObject* co = object_of(proxy);
        if (!seen(co, mask, &exclude, 1, areas)) return false;
        if (!statics && co->kind() == CollisionObject::Kind::STATIC) return false;
        return !(skip_grids && co->_plain_height_field(nullptr));
    }
    std::vector<PhysicsWorld::Touch> touches;  // per object: the deepest point
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const float dist = float(cp.getDistance());
        // Bullet's distance is negative when shapes overlap. Contacts shallower than 0.00001 count
        // as merely touching and are dropped, so a resting body reports no penetration.
        if (dist >= -1e-5f) return 0;
        // positionOnA = positionOnB + normalOnB × distance: A leaves along +normal.
        const bool self_is_a = w0->getCollisionObject() == self;
        CollisionObject* other = object_of(self_is_a ? w1->getCollisionObject() : w0->getCollisionObject());
        if (!other) return 0;
        // Flipped when the probe is the B side, so the stored normal points the way the probe has
        // to move to get out.
        glm::vec3 n = to_glm(cp.m_normalWorldOnB) * (self_is_a ? 1.0f : -1.0f);
        const float len = glm::length(n);
        if (len < 1e-6f) return 0;
        n /= len;
        for (auto& t : touches)
            if (t.object == other) {
                // Several contact points with one object collapse into the deepest: depths 0.02
                // and then 0.05 leave a single entry of 0.05 with the second normal.
                if (-dist > t.depth) t = {other, n, -dist};
                return 0;
            }
        touches.push_back({other, n, -dist});
        return 0;
    }
};

// An upright capsule as Bullet wants it: radius and the length between the caps' centres.
struct CapsuleShape {
    // The members must stay in this order, since half is computed from radius and shape from both.
    // half is never less than radius, so the middle length cannot go negative. A height of 1.8
    // with radius 0.3 gives half = 0.9, a middle of 1.2 and a foot 0.6 below the centre.
    float radius, half;  // half the full height
    btCapsuleShape shape;
    explicit CapsuleShape(const CapsuleSweep& s)
        : radius(std::max(s.radius, 0.001f)), half(std::max(s.height * 0.5f, radius)),
          shape(radius, 2.0f * (half - radius)) {}
    /// Centre of the bottom cap (the only part a height field can meet).
    glm::vec3 foot(glm::vec3 center) const { return center - glm::vec3(0.0f, half - radius, 0.0f); }
};

} // namespace

// Bullet's default pools hold 4096 contact manifolds and algorithms (4 MB, all touched at
// start); the sweeps and contact tests here keep only a few alive at once, and a pool that
// runs out takes more from the heap.
static btDefaultCollisionConstructionInfo small_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
}

struct PhysicsWorld::Impl {
    // Declaration order matters: each member is handed pointers to earlier ones, and destruction
    // runs in reverse, so the world goes before what it uses.
    btDefaultCollisionConfiguration config{small_pools()};
    btCollisionDispatcher dispatcher{&config};
    // No pair cache: nothing here steps contacts between bodies, so keeping
    // overlapping pairs as bodies move would be pure cost.
    btNullPairCache pairs;
    btDbvtBroadphase broadphase{&pairs};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    // Stops the broadphase from searching for overlapping pairs whenever an object is added or
    // moved, as the null cache would not keep them.
    Impl() { broadphase.m_deferedcollide = true; }
};

// ---- life --------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::of(SceneTree& tree) {
    if (PhysicsWorld* w = find(&tree)) return *w;
    auto w = std::make_shared<PhysicsWorld>();
    registry()[&tree] = w;
    // The stage's copy of w is the owning one; it keeps the returned reference valid after the
    // local pointer is gone.
    tree.set_physics_stage([w](double dt) { w->_step(dt); });
    return *w;
}

PhysicsWorld* PhysicsWorld::find(const SceneTree* tree) {
    auto& r = registry();
    auto it = r.find(tree);
    if (it == r.end()) return nullptr;
    auto w = it->second.lock();
    // An expired entry belongs to a world that has died. Erasing it also lets a new tree at the
    // same address start afresh.
    if (!w) {
        r.erase(it);
        return nullptr;
    }
    return w.get();
}

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    // Bodies normally leave before the world; any still listed are dropped here.
    btCollisionObjectArray& objs = _impl->world.getCollisionObjectArray();
    while (objs.size() > 0) _impl->world.removeCollisionObject(objs[objs.size() - 1]);
}

btCollisionWorld* PhysicsWorld::_bt() const { return &_impl->world; }

int PhysicsWorld::object_count() const { return _impl->world.getNumCollisionObjects(); }

// ---- bookkeeping ---------------------------------------------------------------------

void PhysicsWorld::_mark_dirty(CollisionObject* o) {
    // Each object is queued at most once, so several changes between two queries cost one rebuild.
    if (std::find(_dirty.begin(), _dirty.end(), o) == _dirty.end()) _dirty.push_back(o);
}

void PhysicsWorld::_add_area(TriggerArea* a) {
    if (std::find(_areas.begin(), _areas.end(), a) == _areas.end()) _areas.push_back(a);
}

void PhysicsWorld::_remove_area(TriggerArea* a) { std::erase(_areas, a); }

void PhysicsWorld::_remove(CollisionObject* o) {
    std::erase(_dirty, o);
    std::erase(_plain_grids, o);
    // An area takes itself off the list first, so the loop below does not tell it about its own
    // leaving.
    if (auto* a = dynamic_cast<TriggerArea*>(o)) _remove_area(a);
    // Areas it was inside see it leave now, while it still exists.
    std::vector<NodeRef<TriggerArea>> areas(_areas.begin(), _areas.end());
    // Walks a copy of the list through NodeRef, so _areas may change during _body_left and an area
    // that has gone is skipped.
    for (auto& r : areas)
        if (TriggerArea* a = r.get()) a->_body_left(o);
}

void PhysicsWorld::_flush() {
    // The swap lets a rebuild mark objects again without disturbing the list being walked; those
    // are handled in the next round. Four rounds bound the work, and whatever is still dirty waits
    // for the next flush.
    for (int round = 0; round < 4 && !_dirty.empty(); ++round) {
        std::vector<CollisionObject*> list;
        list.swap(_dirty);
        for (CollisionObject* o : list) {
            o->_rebuild();
            // Erasing before the test keeps a grid from being listed twice and drops an object
            // that has stopped being a plain grid.
            std::erase(_plain_grids, o);
            if (o->_plain_height_field(nullptr)) _plain_grids.push_back(o);
        }
    }
}

// ---- queries -------------------------------------------------------------------------

RayHit PhysicsWorld::intersect_ray(const RayQuery& q) {
    _flush();
    RayHit out;
    // A ray with practically no length has no direction, so it returns the empty hit.
    if (glm::length(q.to - q.from) < 1e-6f) return out;
    RayCallback cb(q);
    _impl->world.rayTest(to_bt(q.from), to_bt(q.to), cb);
    if (!cb.hasHit()) return out;
    out.collider = object_of(cb.m_collisionObject);
    if (!out.collider) return out;
    out.point = to_glm(cb.m_hitPointWorld);
    glm::vec3 n = to_glm(cb.m_hitNormalWorld);
    const glm::vec3 dir = q.to - q.from;
    if (glm::length(n) > 1e-6f) n = glm::normalize(n);
    if (glm::dot(n, dir) > 0.0f) n = -n;  // the back of a face: still facing the ray
    out.normal = n;
    // The fraction is along from..to, so a hit at 0.25 of an 8 m ray is 2 m away.
    out.distance = float(cb.m_closestHitFraction) * glm::length(dir);
    return out;
}

SweepHit PhysicsWorld::sweep_capsule(const CapsuleSweep& s) {
    _flush();
    SweepHit best;
    const float len = glm::length(s.motion);
    if (len < 1e-7f) return best;
    CapsuleShape capsule(s);
    const btTransform from = bt_translation(s.center), to = bt_translation(s.center + s.motion);
    // Passing _closed_form as skip_grids must match the test in _each_grid; otherwise a plain grid
    // would be swept twice or not at all.
    SweepCallback cb(s, from.getOrigin(), to.getOrigin(), _closed_form);
    _impl->world.convexSweepTest(&capsule.shape, from, to, cb, 0.0f);
    if (cb.hasHit()) {
        best.collider = object_of(cb.m_hitCollisionObject);
        best.fraction = float(cb.m_closestHitFraction);
        best.point = to_glm(cb.m_hitPointWorld);
        glm::vec3 n = to_glm(cb.m_hitNormalWorld);
        // When Bullet gives no usable normal, the one opposing the motion is used, so callers can
        // still rely on unit length.
        best.normal = glm::length(n) > 1e-6f ? glm::normalize(n) : -s.motion / len;
    }
    // Grids: only the bottom cap of an upright capsule can meet a height field.
    const glm::vec3 foot = capsule.foot(s.center);
    const float r = capsule.radius;
    _each_grid(s, [&](CollisionObject* g, const HeightField& f, glm::vec3 origin) {
        float t;
        glm::vec3 n;
        // The sweep runs in the grid's local space, hence foot - origin; a grid replaces the
        // Bullet hit only when it is met strictly earlier.
        if (f.sweep_sphere(foot - origin, s.motion, r, t, n) && t < best.fraction) {
            best.collider = g;
            best.fraction = t;
            best.normal = n;
            // The touch point is the cap's centre at the moment of contact, moved back by r along
            // the normal. From 2 m above flat ground, moving 3 m down with r = 0.5, t is 0.5, the
            // centre is at 0.5 and the point at 0.
            best.point = foot + s.motion * t - n * r;
        }
    });
    return best;
}

template <class F>
void PhysicsWorld::_each_grid(const CapsuleSweep& s, F&& fn) const {
    if (!_closed_form) return;
    for (CollisionObject* g : _plain_grids) {
        // Bullet's callbacks do not see these grids, so the layer and exclusion rule has to be
        // applied again here.
        if (!seen(g, s.collision_mask, &s.exclude, 1, false)) continue;
        glm::vec3 origin;
        if (const HeightField* f = g->_plain_height_field(&origin)) fn(g, *f, origin);
    }
}

std::vector<PhysicsWorld::Touch> PhysicsWorld::_contacts(btCollisionShape& shape, glm::vec3 center, std::uint32_t mask,
                                                          const CollisionObject* exclude, bool areas, bool skip_grids) {
    // The probe is a temporary that is never added to the world; it only borrows the shape, which
    // must outlive this call.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(bt_translation(center));
    ContactCallback cb(&probe);
    cb.mask = mask;
    cb.exclude = exclude;
    cb.areas = areas;
    cb.skip_grids = skip_grids;
    _impl->world.contactTest(&probe, cb);
    // touches is a member of cb and would be copied on return without the explicit move.
    return std::move(cb.touches);
}

std::vector<Penetration> PhysicsWorld::capsule_penetrations(const CapsuleSweep& s) {
    _flush();
    CapsuleShape capsule(s);
    std::vector<Penetration> out;
    for (const Touch& t : _contacts(capsule.shape, s.center, s.collision_mask, s.exclude, false, _closed_form))
        out.push_back({t.object, t.normal, t.depth});
    const glm::vec3 foot = capsule.foot(s.center);
    const float r = capsule.radius;
    _each_grid(s, [&](CollisionObject* g, const HeightField& f, glm::vec3 origin) {
        const glm::vec3 c = foot - origin;
        if (c.y - r > f.max_height()) return;
        const float ground = f.surface_height(c.x, c.z);
        // The depth is measured from the cap's centre, not its bottom: ground 2 and centre 1.7
        // give 0.3001, which lifts the centre just above the surface. The overlap of the cap that
        // remains is then found by the nearest-point branch on a later call.
        if (f.covers(c.x, c.z) && c.y < ground) {
            // Sunk below the surface: straight up first (a grid has no inside to leave sideways).
            out.push_back({g, {0.0f, 1.0f, 0.0f}, ground - c.y + 1e-4f});
            return;
        }
        glm::vec3 q;
        if (!f.closest_point(c, r, q)) return;
        const glm::vec3 d = c - q;
        const float dist = glm::length(d);
        // The upper bound ignores mere touching, and the lower one protects the division by dist.
        // With r = 0.4 and dist = 0.35 the push is 0.05 away from the surface.
        if (dist < r - 1e-5f && dist > 1e-7f) out.push_back({g, d / dist, r - dist});
    });
    // Bullet's contacts and the grids' were gathered separately, so the deepest-first order has to
    // be made here.
    std::sort(out.begin(), out.end(), [](const Penetration& a, const Penetration& b) { return a.depth > b.depth; });
    return out;
}

std::vector<CollisionObject*> PhysicsWorld::_overlaps_of(TriggerArea* area) {
    // The area's own Bullet object serves as the probe. cb.areas stays false, so areas do not
    // detect one another, and skip_grids stays false, so height fields are tested by Bullet here.
    ContactCallback cb(area->_bt());
    cb.mask = area->collision_mask();
    cb.exclude = area;
    cb.statics = area->detects_static_bodies();
    _impl->world.contactTest(area->_bt(), cb);
    std::vector<CollisionObject*> out;
    for (const auto& t : cb.touches) out.push_back(t.object);
    return out;
}

// ---- the trigger pass ---------------------------------------------------------------

void PhysicsWorld::_step(double /*dt*/) {
    // Shapes must be current before the areas look for overlaps, as _overlaps_of does not flush by
    // itself.
    _flush();
    ++_steps;
    // The same snapshot serves both loops, so areas added during the pass wait for the next step
    // and freed ones are skipped.
    std::vector<NodeRef<TriggerArea>> areas(_areas.begin(), _areas.end());
    _in_pass = true;
    for (auto& r : areas)
        if (TriggerArea* a = r.get(); a && a->is_inside_tree()) a->_update(*this);
    _in_pass = false;
    // Runs only after every area has been updated and _in_pass is cleared. Unlike the first loop
    // it does not ask whether the area is still in the tree, so one that left during the pass
    // still has its pending work applied.
    for (auto& r : areas)
        if (TriggerArea* a = r.get()) a->_apply_pending();
}

} // namespace kel
