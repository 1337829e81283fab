// The campaign's level record and its parts, as the level catalogue hands them
// out: plain values, so a copy is a deep copy a caller may change freely.
#pragma once

// Keys of the raw level that the game does not know are carried in `extra`
// (and a body's in its own `extra`), so new data fields survive the round
// trip into the play screen without a code change here.

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::game {

/// What a gravity body is; decides its collision test and its look.
enum class BodyKind {
    STAR,         ///< "star": the goal; reaching its warm zone wins
    GIANT,        ///< "giant": gas giant, crash on contact
    BLACK_HOLE,   ///< "black_hole": swallows the planet's centre
    EMBER,        ///< "ember": small hot star; warms inside its ring, burns on contact
    OTHER,        ///< any other kind text (kept in Body::extra["kind"]); never collides
};

/// "star", "giant", "black_hole", "ember"; "" for OTHER.
std::string_view body_kind_text(BodyKind kind);
/// The kind for a kind text; OTHER for any text not listed above.
BodyKind body_kind_from_text(std::string_view text);

/// One gravity source of a level.
struct Body {
    BodyKind kind = BodyKind::OTHER;  ///< see BodyKind
    glm::dvec2 pos{0.0};              ///< centre, world units
    double mass = 0.0;                ///< gravity well mass
    double radius = 0.0;              ///< body radius, world units
    double zone = 0.0;                ///< warm-zone radius, world units (stars)
    double ring = 0.0;                ///< warming-ring radius, world units (embers)
    nlohmann::json extra = nlohmann::json::object();  ///< raw keys not listed above

    /// Kind as the data writes it (for OTHER, the text it was loaded with).
    std::string kind_name() const;
};

/// A rock: a circle the planet must not touch.
struct Asteroid {
    glm::dvec2 pos{0.0};  ///< centre, world units
    double r = 0.0;       ///< radius, world units
};

/// A jewel ("lens"): taken on contact, it turns the planet's heading once.
struct Lens {
    glm::dvec2 pos{0.0};  ///< centre, world units
    int turn = 0;         ///< heading change, degrees; positive turns clockwise on screen (y down)
};

/// The level's reference route, a known solution with a single burn.
struct Route {
    double angle = 0.0;   ///< burn direction, degrees (0 = +x, 90 = +y)
    double mag = 0.0;     ///< burn size as a fraction of SectorRun::DV_MAX
    double burn_t = 0.0;  ///< run time of the burn, seconds
};

/// A one-line remark: speaker key ("ARIS" or "SLATE") and the line.
struct Bark {
    std::string speaker;  ///< speaker key
    std::string line;     ///< the remark
};

/// One campaign level after loading (what SectorDefs::get_sector returns).
struct LevelDef {
    std::string code;                  ///< short code, shown in the sector label; key into the jewel file
    std::string name;                  ///< level title
    std::optional<Bark> bark;          ///< remark spoken after the level loads; none without a text row
    std::optional<std::string> hint;   ///< hint line over the playfield; none without a text row
    int stage = 0;                     ///< stage number as stored (the game derives the stage from the index)
    bool tutorial = false;             ///< training flight: no heat loss, no bonus orb, own prompts
    glm::dvec2 size{1600.0, 700.0};    ///< playfield size, world units; the void starts 140 outside it
    glm::dvec2 start_pos{0.0};         ///< planet start, world units
    glm::dvec2 start_vel{0.0};         ///< planet start velocity, units / s
    double heat = 0.0;                 ///< starting core heat, seconds (prizes included once applied)
    int fuel = 0;                      ///< starting burns (prizes included once applied)
    double star3 = 0.0;                ///< heat left, seconds, needed for 3 stars
    double star2 = 0.0;                ///< heat left, seconds, needed for 2 stars
    std::vector<Body> bodies;          ///< gravity sources and goal, in data order
    std::vector<Asteroid> asteroids;   ///< rocks
    std::vector<glm::dvec2> pods;      ///< fuel pod positions
    std::vector<Lens> lenses;          ///< jewels, in order (bit i of SectorRun::gems = jewel i)
    int lens_pull = 0;                 ///< guide burn direction, degrees, for non-training levels
    std::optional<Route> route;        ///< reference route (always present on training levels)
    nlohmann::json extra = nlohmann::json::object();  ///< raw level keys not listed above
    bool is_empty = true;              ///< true only for the empty record (no level to give)
    bool stand_in = false;             ///< the file's level could not be read; a practice flight keeps its index

    bool empty() const { return is_empty; }
    /// The goal: the last body of kind STAR, or nullptr.
    const Body* goal_star() const;
};

} // namespace kel::game
