// Helpers shared by the flight tests: hand-built levels and a throw-away
// resource root for catalogue files written on the fly.
#pragma once

#include "engine/core/Resources.h"
#include "game/flight/LevelDef.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace flight_test {

using kel::game::Body;
using kel::game::BodyKind;
using kel::game::LevelDef;

inline std::filesystem::path campaign_root() {
    return std::filesystem::path(KEL_TEST_DATA) / "flight" / "campaign";
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A fresh resource root with an empty data/ folder, removed again on exit.
class TempRoot {
public:
    TempRoot() { std::filesystem::create_directories(_dir / "data"); }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& dir() const { return _dir.path(); }
    /// Writes `text` to data/<name>.
    void write(const std::string& name, const std::string& text) const {
        ASSERT_TRUE(kel::test::write_file(_dir / "data" / name, text)) << name;
    }
    void remove(const std::string& name) const { std::filesystem::remove(_dir / "data" / name); }
    /// Copies the campaign fixture's data files here.
    void copy_campaign() const {
        for (const char* f : {"levels.json", "level_text.json", "lenses.json"})
            write(f, read_file(campaign_root() / "data" / f));
    }

private:
    kel::test::TempDir _dir;
};

inline Body body(BodyKind kind, glm::dvec2 pos, double mass, double radius, double zone = 0.0, double ring = 0.0) {
    Body b;
    b.kind = kind;
    b.pos = pos;
    b.mass = mass;
    b.radius = radius;
    b.zone = zone;
    b.ring = ring;
    return b;
}

/// An empty 1600 x 700 field: no bodies, plenty of heat and fuel.
inline LevelDef open_level() {
    LevelDef d;
    d.is_empty = false;
    d.code = "TST";
    d.start_pos = {800.0, 350.0};
    d.heat = 50.0;
    d.fuel = 3;
    d.star3 = 20.0;
    d.star2 = 10.0;
    return d;
}

} // namespace flight_test
