// EscapeRank: how well the escape from the Heliovore was flown, from what its stages
// measured, as one letter (S, A, B, C). Plain logic: the finale fills the measures as it
// runs and asks for the rank at the orbit lock; the save keeps the best letter.
//
// Each stage the run went through scores 0 .. 100 and the rank is their mean. The supernova
// escape runs the dive, the surf's vents, the debris weave and the park; the air-brake
// escape the brake and the park. Doing nothing scores 0 everywhere but the weave, where the
// rocks on the coasting line still strike, so it ranks C and still wins.
#pragma once

#include <string>

namespace kel::game {

struct EscapeMeasures {
    bool supernova = false;       ///< the escape began at the core dive (else at the brake)
    bool dive_latched = false;    ///< the core chamber's anchor was hooked in the dive
    double vented_seconds = 0.0;  ///< seconds vented at the thruster in the surf's halves
    bool weaved = false;          ///< the debris weave ran
    int debris_hits = 0;          ///< rocks that struck the planet in the weave
    bool braked = false;          ///< the brake ran longer than its one frame
    bool clutch_popped = false;   ///< the fault rail's clutch ended the brake
    double brake_seconds = 0.0;   ///< how long the brake lasted
    double park_seconds = 0.0;    ///< the park, until the orbit locked
    double park_held_seconds = 0.0;  ///< ... of it inside the orbit corridor
};

class EscapeRank {
public:
    static constexpr double VENT_FULL_SECONDS = 30.0;  ///< venting this long scores full
    static constexpr int HIT_COST = 25;                ///< points a struck rock costs
    static constexpr double BRAKE_FULL_SECONDS = 6.0;  ///< a clutch popped by then scores full
    static constexpr int S_FROM = 85, A_FROM = 65, B_FROM = 40;

    /// The mean of the stages' scores, 0 .. 100.
    static int score(const EscapeMeasures& m);
    /// "S", "A", "B" or "C".
    static std::string rank(const EscapeMeasures& m);
    static std::string rank_for_score(int score);
    /// Orders letters: S 4, A 3, B 2, C 1, anything else 0.
    static int order(const std::string& rank);
    /// The better of two letters (an invalid one loses to any valid one).
    static std::string better(const std::string& a, const std::string& b);
    /// The victory line: "ORBIT LOCKED — S-RANK PARKING!" and the same for the others.
    static std::string victory_line(const std::string& rank);
};

} // namespace kel::game
