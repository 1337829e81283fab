/*
 * Converts body kinds to and from their text and finds a level's goal. An unknown text becomes
 * OTHER, so kind_name() recovers it from the body's extra keys.
 */
#include "game/flight/LevelDef.h"

namespace kel::game {

std::string_view body_kind_text(BodyKind kind) {
    switch (kind) {
    case BodyKind::STAR: return "star";
    case BodyKind::GIANT: return "giant";
    case BodyKind::BLACK_HOLE: return "black_hole";
    case BodyKind::EMBER: return "ember";
    case BodyKind::OTHER: break;
    }
    return "";
}

BodyKind body_kind_from_text(std::string_view text) {
    if (text == "star") return BodyKind::STAR;
    if (text == "giant") return BodyKind::GIANT;
    if (text == "black_hole") return BodyKind::BLACK_HOLE;
    if (text == "ember") return BodyKind::EMBER;
    return BodyKind::OTHER;
}

std::string Body::kind_name() const {
    if (kind != BodyKind::OTHER) return std::string(body_kind_text(kind));
    // The key may be absent or hold something other than a string; both give an empty name.
    auto it = extra.find("kind");
    if (it != extra.end() && it->is_string()) return it->get<std::string>();
    return "";
}

// The pointer refers into bodies, so changing that vector can invalidate it.
const Body* LevelDef::goal_star() const {
    const Body* goal = nullptr;
    for (const Body& b : bodies)
        if (b.kind == BodyKind::STAR) goal = &b;
    return goal;
}

} // namespace kel::game
