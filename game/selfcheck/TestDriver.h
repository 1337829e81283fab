// TestDriver ("TestDriver", --gates): the overworld slice's behavioural self-check. Added by
// the world builder once the world is ready, it runs nine gates G1 .. G9 against the live
// slice, the orbital integrator and the save store, prints one line per gate, writes
// gate_results.json beside the save file and quits: exit code 0 when every gate passed,
// else 1. It needs no display.
//
// The gates change the live game (G5 rewinds and grants an upgrade, G6 overwrites the save
// file with junk and reloads it). With --gates the save store works in a scratch folder of
// its own from the start of the run (see Services), so all of that happens there: the
// player's save is only ever read, and a kill at any moment leaves it as it was. Only the
// results file goes beside the player's save.
//
// A world that did not build whole (MainGameController::build_problems) is reported as
// one more failed record, "world_build", before the gates, which still run on what there is.
//
// Time. The gates run in the frame update, in order, each to its end; G5 waits for frames
// between its steps. The driver keeps running through the program-wide pause.
#pragma once

#include "engine/core/Node.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kel::game {

class AstrolabeUI;

class TestDriver : public Node {
public:
    static constexpr const char* NAME = "TestDriver";
    static constexpr const char* RESULTS_FILE = "gate_results.json";
    /// What G6 writes over the save file.
    static constexpr const char* CORRUPT_SAVE_TEXT = "{not json at all!!!";
    static constexpr int START_DELAY_FRAMES = 3;
    /// The record a world that did not build whole adds before the gates.
    static constexpr const char* WORLD_RECORD = "world_build";

    /// One gate's outcome, in the order run.
    struct Result {
        std::string gate;
        bool pass = false;
        std::string detail;
    };

    TestDriver();

    const std::vector<Result>& results() const { return _results; }
    int failures() const;
    /// {"gates": [{"gate", "pass", "detail"} ...], "failures": n}, keys in this order.
    nlohmann::ordered_json report() const;

protected:
    void ready() override;
    void process(double dt) override;

private:
    // Each step runs in one frame and returns the frames to wait before the next (0: at once).
    using Step = std::function<int()>;

    int _begin();
    int _g1_pickup_once();
    int _g2_burn_reject();
    int _g3_cancel_clean();
    int _g4_burn_once();
    int _g5_die();
    int _g5_rewind();
    int _g5_check();
    int _g6_save_robust();
    int _g7_orbital();
    int _g8_transition_once();
    int _g9_input_modes();
    int _finish();

    void _check(const char* gate, bool pass, const std::string& detail);
    /// The planner on the bus; without one, `gate` fails with "astrolabe missing".
    AstrolabeUI* _planner_for(const char* gate);

    std::vector<Step> _steps;
    size_t _next = 0;
    int _wait = START_DELAY_FRAMES;
    std::vector<Result> _results;
    int _g5_levels_before = 0;
};

} // namespace kel::game
