/*
 * Drops a ring of troopers round the charge thruster and reports the heat they drain while they
 * stand. begin_encounter drops the first at once and leaves the rest on timers; each defeat comes
 * back through the bus's umbra_defeated signal, and the threat is over once none stands or waits.
 * A reset moves _attempt on, which turns timers already running into no-ops.
 */
#include "game/overworld/actors/UmbraEncounter.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "game/overworld/actors/UmbraTrooper.h"
#include "game/services/DeviceWording.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <cmath>

namespace kel::game {

namespace {
constexpr double TAU = 6.283185307179586;
}

UmbraEncounter::UmbraEncounter() : Node3D(NAME) {}

UmbraEncounter::~UmbraEncounter() = default;

void UmbraEncounter::ready() {
    if (Services* s = Services::get()) {
        PlanetaryStateBus& bus = s->bus();
        bus.umbra_defeated.connect(this, &UmbraEncounter::_on_defeated);
        bus.reset_transient.connect(this, [this] { full_reset(); });
    }
}

void UmbraEncounter::begin_encounter(int count) {
    if (spawned_once) return;
    spawned_once = true;
    channeling = true;
    auto* thruster = Node3D::as_3d(tree()->get_first_node_in_group("charge_thruster"));
    if (!thruster) return;  // channeling with no troopers drains nothing
    Services* s = Services::get();
    if (s) {
        s->sfx().play("pod_drop");
        s->bus().set_prompt(DeviceWording::wording({DROP_PROMPT, DROP_PROMPT_PAD}));
    }
    const glm::vec3 at = thruster->global_position();
    // Each timer keeps the attempt it was started in. With a count of 3 the later troopers drop
    // after 0.4 s and 0.8 s.
    const std::uint64_t attempt = _attempt;
    for (int i = 0; i < count; ++i) {
        if (i == 0) {
            _drop(i, count, at);
            continue;
        }
        ++_pending;
        tree()->after(DROP_SPACING * i, this, [this, i, count, at, attempt] {
            if (attempt != _attempt) return;  // the attempt was reset meanwhile
            --_pending;
            _drop(i, count, at);
        });
    }
}

void UmbraEncounter::_drop(int i, int count, glm::vec3 thruster) {
    // With a count of 3 the bearings are 0.4, about 2.49 and about 4.59 radians, so the ring is
    // evenly divided.
    const double angle = TAU * double(i) / double(count) + ANGLE_OFFSET;
    auto trooper = std::make_unique<UmbraTrooper>(format("Umbra_%d", i));
    trooper->set_position(thruster + glm::vec3(float(std::cos(angle)) * DROP_RADIUS, DROP_HEIGHT,
                                               float(std::sin(angle)) * DROP_RADIUS) -
                          global_position());
    troopers.emplace_back(add(std::move(trooper)));
}

int UmbraEncounter::standing() const {
    int n = 0;
    for (const NodeRef<UmbraTrooper>& t : troopers)
        if (const UmbraTrooper* u = t.get(); u && !u->defeated) ++n;
    return n;
}

float UmbraEncounter::channeling_drain() const { return channeling ? DRAIN_EACH * float(standing()) : 0.0f; }

// A trooper sets its defeated flag before it emits, so standing() already leaves it out here. If
// it falls while others wait on timers, _pending is still above zero and the threat stays.
void UmbraEncounter::_on_defeated(glm::vec3) {
    Services* s = Services::get();
    if (s) s->sfx().play("pulse", -4.0f, 1.3f);
    // Only this drop's last trooper clears the threat (spawner troopers fall here too).
    if (!channeling || standing() > 0 || _pending > 0 || troopers.empty()) return;
    channeling = false;
    if (s) s->bus().set_prompt(CLEARED_PROMPT);
}

void UmbraEncounter::full_reset() {
    spawned_once = false;
    channeling = false;
    // Stale timers return before they touch _pending, so it has to be zeroed here.
    ++_attempt;
    _pending = 0;
    for (NodeRef<UmbraTrooper>& t : troopers)
        if (UmbraTrooper* u = t.get()) u->queue_free();
    troopers.clear();
}

} // namespace kel::game
