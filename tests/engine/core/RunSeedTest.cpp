// The run seed's named streams: the same seed and name draw the same numbers, another name
// or salt draws others, and a new stream never shifts what an existing one draws.
#include "engine/core/RunSeed.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

std::uint32_t first(std::string_view name, std::uint64_t salt = 0) { return RunSeed::stream(name, salt).next_u32(); }

TEST(RunSeed, NamedStreamsRepeatAndStayApart) {
    const std::uint64_t before = RunSeed::get();
    RunSeed::set(42);
    const std::uint32_t spawner = first("umbra_spawner");
    EXPECT_EQ(first("umbra_spawner"), spawner);
    EXPECT_NE(first("particles"), spawner);
    EXPECT_NE(first("particles", 1), first("particles", 2));
    (void)first("a_new_user");  // drawing from another stream changes nothing for this one
    EXPECT_EQ(first("umbra_spawner"), spawner);
    RunSeed::set(43);
    EXPECT_NE(first("umbra_spawner"), spawner);
    RunSeed::set(42);
    EXPECT_EQ(first("umbra_spawner"), spawner);
    RunSeed::set(before);
}

} // namespace
} // namespace kel
