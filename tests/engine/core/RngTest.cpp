// Known answers for the seeded generator: seeded terrain, flora and orbs are
// laid out from its sequence, so any change to it moves the world. The values
// come from the reference PCG32 (XSH RR, 64-bit state) seeded with
// initstate = initseq = seed; the first row checks that reference against its
// published demo output (seed 42, sequence 54).
#include "engine/core/Rng.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kel;

namespace {

std::vector<std::uint32_t> first(Rng& r, int n) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.next_u32());
    return out;
}

} // namespace

TEST(Rng, SequenceMatchesReferencePcg32) {
    struct Case {
        std::uint64_t seed;
        std::vector<std::uint32_t> expect;
    };
    const std::vector<Case> cases = {
        {0x853c49e6748fea9bULL, {0x8ca010dd, 0x5bb53d64, 0xac824b00, 0x9d8160b6, 0x05262d3f, 0x7e78a0c4}},
        {0, {0xe4c14788, 0x379c6516, 0x5c4ab3bb, 0x601d23e0, 0x1c382b8c, 0xd1faab16}},
        {12345, {0xccf434ca, 0x68677495, 0xdb38677a, 0x01b8ef75, 0x0c0b2eee, 0xdbfb70e6}},
        {2026, {0x1b42a5e5, 0x1bf4a7e2, 0xfe62faee, 0x6c29b5ea, 0x632f8f78, 0xe879437a}},
    };
    for (const Case& c : cases) {
        Rng r(c.seed);
        EXPECT_EQ(first(r, 6), c.expect) << "seed " << c.seed;
    }
    Rng by_default;
    Rng explicit_default(0x853c49e6748fea9bULL);
    EXPECT_EQ(first(by_default, 4), first(explicit_default, 4));

    Rng reseeded(1);
    first(reseeded, 10);
    reseeded.set_seed(12345);
    EXPECT_EQ(reseeded.next_u32(), 0xccf434cau);
}

TEST(Rng, DerivedValuesFollowTheSequence) {
    Rng r(12345);
    EXPECT_DOUBLE_EQ(r.randf(), 3438556362.0 / 4294967296.0);
    EXPECT_DOUBLE_EQ(r.randf(), 1751610517.0 / 4294967296.0);
    EXPECT_NEAR(r.randf(), 0.8563294098712504, 1e-15);

    Rng range(7);
    EXPECT_NEAR(range.randf_range(-2.0, 5.0), 4.595127722714096, 1e-12);

    Rng ints(99);
    std::vector<int> got;
    for (int i = 0; i < 5; ++i) got.push_back(ints.randi_range(-10, 10));
    EXPECT_EQ(got, (std::vector<int>{5, -9, 9, 0, 0}));
    Rng swapped(99);
    EXPECT_EQ(swapped.randi_range(10, -10), 5);  // ends given the wrong way round

    Rng normal(2026);
    EXPECT_NEAR(normal.randfn(5.0, 2.0), 8.275041470403519, 1e-9);
}
