/*
 * Keeps the run's seed in one process-wide variable and hashes stream names into it. Streams made
 * before a set keep the old seed, so set comes first.
 */
#include "engine/core/RunSeed.h"

namespace kel {

namespace {
std::uint64_t g_seed = RunSeed::FIXED_DEFAULT;
}

void RunSeed::set(std::uint64_t seed) { g_seed = seed; }
std::uint64_t RunSeed::get() { return g_seed; }

std::uint64_t RunSeed::mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t RunSeed::stream_seed(std::string_view name, std::uint64_t salt) {
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a of the name
    for (char c : name) {
        h ^= std::uint8_t(c);
        h *= 0x100000001b3ULL;
    }
    // The inner mix scatters name and seed before the salt enters, so salts 0 and 1 give unrelated
    // streams.
    return mix(mix(g_seed ^ h) ^ salt);
}

} // namespace kel
