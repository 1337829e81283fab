// RunSeed: the one seed every random choice of a run comes from. Each user draws from its
// own stream, named, so a new user of randomness never shifts what the others draw, and two
// runs with the same seed and the same input play out alike.
#pragma once

#include "engine/core/Rng.h"

#include <cstdint>
#include <string_view>

namespace kel {

class RunSeed {
public:
    /// The seed of runs that must repeat (headless, replays) when none is given.
    static constexpr std::uint64_t FIXED_DEFAULT = 0x4b454c56ULL;

    static void set(std::uint64_t seed);
    static std::uint64_t get();

    /// The seed of the stream `name`, salted (an index, a level) so one user may keep several.
    static std::uint64_t stream_seed(std::string_view name, std::uint64_t salt = 0);
    static Rng stream(std::string_view name, std::uint64_t salt = 0) { return Rng(stream_seed(name, salt)); }

    /// splitmix64: neighbouring inputs give unrelated outputs.
    static std::uint64_t mix(std::uint64_t z);
};

} // namespace kel
