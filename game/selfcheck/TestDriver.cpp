/*
 * Runs a queue of steps from the frame update, each one poking the live game objects and comparing
 * what they hold before and after. Each step returns how many frames to wait, and process() either
 * goes straight on or comes back later. Outcomes pass through _check(), which logs them and adds
 * them to the list that the last step turns into the printed report, the results file and the exit
 * code. The order matters: the steps share the bus, the planner and the save store, and one gate's
 * changes are still there for the next.
 */
#include "game/selfcheck/TestDriver.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "game/flight/OrbitalSim.h"
#include "game/overworld/actors/VolatileCorePickup.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/SaveFiles.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <unistd.h>
#include <utility>

namespace kel::game {

namespace {

// The services must exist before the first call, since the pointer is dereferenced without a test.
Services& svc() { return *Services::get(); }

const char* truth(bool b) { return b ? "true" : "false"; }

// One sum over all tracks lets G5 and G6 compare upgrades without knowing which track a rewind
// raises.
int total_upgrade_levels() {
    int total = 0;
    for (const UpgradeTrack& t : ChronoSaveManager::TRACKS) total += svc().save().upgrade_level(t.key);
    return total;
}

/// `v` with at most `decimals` decimals, trailing zeros (and a bare point) dropped.
std::string up_to_decimals(double v, int decimals) {
    // Formats at full length first and then trims: 0.0025 with 6 decimals goes "0.002500" to
    // "0.0025", and 3.0 goes "3.000000" to "3." to "3".
    std::string s = format("%.*f", decimals, v);
    // Without a point there is nothing to trim; stripping zeros anyway would turn "100" into "1".
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative value rounds to "-0.000000", which the trimming leaves as "-0".
    return s == "-0" ? "0" : s;
}

/// Replaces `path` by a new file holding `text`; false when it cannot be written.
bool write_whole_file(const std::filesystem::path& path, const std::string& text) {
    SaveFiles& files = real_save_files();
    int handle = -1;
    if (files.create(path, handle) != 0) return false;
    const int err = files.write(handle, text);
    // The file is closed even after a failed write, so the handle does not leak, and a failed
    // close counts as a failed write. Either way the partial file is removed.
    const int close_err = files.close(handle);
    if (err != 0 || close_err != 0) {
        files.remove(path);
        return false;
    }
    return true;
}

/// As write_whole_file, through a temporary file of this process renamed into place: a
/// kill never leaves half a file, and two runs never write into each other's. The temporary
/// file goes in `tmp_dir` when there is one (the run's scratch folder, on the same disk, swept
/// when a killed run leaves it), else beside `path`.
bool replace_file(const std::filesystem::path& path, const std::string& text, const std::filesystem::path& tmp_dir) {
    // The process id goes behind the whole file name, as in "gate_results.json.tmp.1234".
    std::filesystem::path tmp = (tmp_dir.empty() ? path.parent_path() : tmp_dir) / path.filename();
    tmp += ".tmp." + std::to_string(long(::getpid()));
    if (!write_whole_file(tmp, text)) return false;
    // Until the rename succeeds the old file at `path` is untouched; a failure only costs the
    // temporary file.
    if (real_save_files().rename(tmp, path) != 0) {
        real_save_files().remove(tmp);
        return false;
    }
    return true;
}

} // namespace

TestDriver::TestDriver() : Node(NAME) { set_process_mode(ProcessMode::ALWAYS); }

void TestDriver::ready() {
    // The order is part of the logic. _g5_die() and _g5_rewind() skip ahead by position, so the
    // three G5 steps must stay next to each other, and _finish() must be last because it reports
    // what has been recorded so far.
    _steps = {[this] { return _begin(); },
              [this] { return _g1_pickup_once(); },
              [this] { return _g2_burn_reject(); },
              [this] { return _g3_cancel_clean(); },
              [this] { return _g4_burn_once(); },
              [this] { return _g5_die(); },
              [this] { return _g5_rewind(); },
              [this] { return _g5_check(); },
              [this] { return _g6_save_robust(); },
              [this] { return _g7_orbital(); },
              [this] { return _g8_transition_once(); },
              [this] { return _g9_input_modes(); },
              [this] { return _finish(); }};
}

void TestDriver::process(double) {
    // A wait of n frames resumes in the n-th frame from the one that asked for it.
    if (_wait > 0 && --_wait > 0) return;
    // Steps that need no wait run back to back in this frame.
    while (_wait == 0 && _next < _steps.size()) _wait = _steps[_next++]();
}

int TestDriver::failures() const {
    int n = 0;
    for (const Result& r : _results) n += r.pass ? 0 : 1;
    return n;
}

// An ordered_json keeps keys as they were inserted; the plain json type would sort them by name.
nlohmann::ordered_json TestDriver::report() const {
    nlohmann::ordered_json gates = nlohmann::ordered_json::array();
    for (const Result& r : _results) gates.push_back({{"gate", r.gate}, {"pass", r.pass}, {"detail", r.detail}});
    nlohmann::ordered_json out;
    out["gates"] = std::move(gates);
    out["failures"] = failures();
    return out;
}

// Each gate must end in exactly one call, whichever way it leaves, because _finish() takes the
// number of records as the total.
void TestDriver::_check(const char* gate, bool pass, const std::string& detail) {
    log_print(format("  [%s] %s %s", pass ? "PASS" : "FAIL", gate, detail.c_str()));
    _results.push_back({gate, pass, detail});
}

// On null the failure is already recorded, so the caller just returns and must not call _check()
// again.
AstrolabeUI* TestDriver::_planner_for(const char* gate) {
    auto* p = svc().bus().ref_as<AstrolabeUI>("astrolabe");
    if (!p) _check(gate, false, "astrolabe missing");
    return p;
}

// ---- the run ----------------------------------------------------------------------------------

int TestDriver::_begin() {
    log_print("=== KELVARINE BEHAVIORAL GATES ===");
    // The gates would pass on a world missing its level scene: what did not build fails here.
    Node* screen = tree()->current_screen();
    // A screen that is missing or of another class adds no record here; only a controller with
    // problems does. Its problems are joined with "; " into one record.
    if (auto* world = screen ? dynamic_cast<const MainGameController*>(screen) : nullptr)
        if (!world->build_problems().empty()) {
            std::string missing;
            for (const std::string& p : world->build_problems()) missing += (missing.empty() ? "" : "; ") + p;
            _check(WORLD_RECORD, false, missing);
        }
    return 0;
}

int TestDriver::_finish() {
    // This counts records, not gates: a world that built badly but passes all nine gates gives
    // 9/10 and exit code 1.
    const int total = int(_results.size());
    log_print(format("=== RESULTS: %d/%d passed ===", total - failures(), total));
    const nlohmann::ordered_json doc = report();
    log_print(doc.dump());
    // Beside the player's save, never in the scratch store. No or an unwritable data
    // folder: the results are only printed.
    const std::filesystem::path dir = svc().save().data_dir();
    if (!dir.empty()) replace_file(dir / RESULTS_FILE, doc.dump(2) + "\n", svc().save().work_dir());
    tree()->quit(failures() == 0 ? 0 : 1);
    return 0;
}

// ---- the gates --------------------------------------------------------------------------------

int TestDriver::_g1_pickup_once() {
    PlanetaryStateBus& bus = svc().bus();
    const int before = bus.cores_carried();
    Node* screen = tree()->current_screen();
    // The cast also gives null when a node of that name is not a pickup, and this fails the gate
    // in the same way.
    auto* core = screen ? dynamic_cast<VolatileCorePickup*>(screen->find_node("Core_0")) : nullptr;
    if (!core) {
        _check("G1_pickup_once", false, "Core_0 not found");
        return 0;
    }
    // Both calls come in the same frame, so the pickup itself has to ignore the second one;
    // nothing that happens between frames can hide a double count.
    core->_collect();
    core->_collect();
    const int after = bus.cores_carried();
    _check("G1_pickup_once", after == before + 1, format("before=%d after=%d", before, after));
    return 0;
}

int TestDriver::_g2_burn_reject() {
    AstrolabeUI* p = _planner_for("G2_burn_reject");
    if (!p) return 0;
    PlanetaryStateBus& bus = svc().bus();
    // G4 expects a burn to take 60 units, so 10 is too little and _on_execute() has to refuse.
    bus.set_thruster_fuel(10.0f);
    const float fuel = bus.thruster_fuel();
    const glm::dvec2 vel = p->planet_vel;
    p->_on_execute();
    const bool pass = bus.thruster_fuel() == fuel && p->planet_vel == vel;
    // The detail shows fuel in whole units only. A FAIL that reads 10->10 therefore means that the
    // velocity changed, or the fuel by too little to show.
    _check("G2_burn_reject", pass, format("fuel %.0f->%.0f", double(fuel), double(bus.thruster_fuel())));
    return 0;
}

int TestDriver::_g3_cancel_clean() {
    AstrolabeUI* p = _planner_for("G3_cancel_clean");
    if (!p) return 0;
    PlanetaryStateBus& bus = svc().bus();
    bus.set_thruster_fuel(100.0f);
    // Position, velocity and fuel are compared exactly, without a tolerance, because aiming and
    // closing the map must not touch them at all.
    const glm::dvec2 pos = p->planet_pos, vel = p->planet_vel;
    const float fuel = bus.thruster_fuel();
    p->open_map();
    p->preview_power = 0.9;
    p->preview_dir = {-1.0, 0.0};
    p->close();
    _check("G3_cancel_clean", p->planet_pos == pos && p->planet_vel == vel && bus.thruster_fuel() == fuel, "");
    return 0;
}

int TestDriver::_g4_burn_once() {
    AstrolabeUI* p = _planner_for("G4_burn_once");
    if (!p) return 0;
    PlanetaryStateBus& bus = svc().bus();
    bus.set_thruster_fuel(100.0f);
    const glm::dvec2 before = p->planet_vel;
    const double yield = 1.0 + svc().save().upgrade_amount("thruster_output") / 100.0;
    // The expected change is worked out before the burn, from the aim as it stands, so it holds
    // whatever G3 left in the preview. Power scales the burn time and not the thrust, and the
    // upgrade is a percentage: an amount of 25 gives a yield of 1.25.
    const glm::dvec2 expected =
        p->preview_dir * AstrolabeUI::BURN_THRUST * yield * (p->preview_power * AstrolabeUI::MAX_BURN_SECONDS);
    p->_on_execute();
    const float fuel = bus.thruster_fuel();
    // Measured between the two calls, so it covers the first burn alone. The second call is judged
    // by the fuel, which must stay at the 40 left from 100.
    const double dv_err = glm::length((p->planet_vel - before) - expected);
    p->_on_execute();
    const bool pass = dv_err < 0.5 && fuel == 40.0f && bus.thruster_fuel() == fuel;
    _check("G4_burn_once", pass, format("dv_err=%.3f fuel=%d", dv_err, int(fuel)));
    return 0;
}

int TestDriver::_g5_die() {
    auto* loop = tree()->find<CoreLoopManager>("CoreLoopManager");
    if (!loop) {
        _check("G5_rewind_once", false, "CoreLoopManager missing");
        // _next already points at _g5_rewind() here, so adding 2 lands on G6.
        _next += 2;  // past the rewind and its check
        return 0;
    }
    // Taken before the death, so that an upgrade granted at any point up to the check is counted.
    _g5_levels_before = total_upgrade_levels();
    loop->_die("GATE TEST");
    return 1;
}

// Looks the loop manager up again rather than keeping a pointer across the frame in between. If it
// is gone, the failure is recorded here and the check is skipped, which keeps G5 at one record.
int TestDriver::_g5_rewind() {
    auto* loop = tree()->find<CoreLoopManager>("CoreLoopManager");
    if (!loop) {
        _check("G5_rewind_once", false, "CoreLoopManager missing");
        ++_next;
        return 0;
    }
    loop->on_rewind_requested();
    return 2;
}

int TestDriver::_g5_check() {
    PlanetaryStateBus& bus = svc().bus();
    const int after = total_upgrade_levels();
    const bool up = after == _g5_levels_before + 1;
    const float thermal = bus.thermal_momentum(), solar = bus.solar_distance();
    // The tolerances leave room for the two frames that pass between the rewind and this check: a
    // thermal value from 99 to 101 is accepted.
    const bool warm = std::abs(thermal - 100.0f) <= 1.0f, sunny = solar < 0.05f;
    // G1 put a core in the player's hands, so a zero here shows that the rewind emptied them.
    const bool empty = bus.cores_carried() == 0;
    _check("G5_rewind_once", up && warm && sunny && empty,
           format("up %d->%d(up=%s) thermal=%s(%.1f) solar=%s(%.2f) cores=%s(%d)", _g5_levels_before, after, truth(up),
                  truth(warm), double(thermal), truth(sunny), double(solar), truth(empty), bus.cores_carried()));
    return 0;
}

int TestDriver::_g6_save_robust() {
    ChronoSaveManager& save = svc().save();
    save.save_now();
    // G5 has normally granted an upgrade by now, so this total is above zero and the drop to zero
    // checked below means something.
    const int levels = total_upgrade_levels();
    save.load_save();
    const bool roundtrip = total_upgrade_levels() == levels;
    write_whole_file(save.save_path(), CORRUPT_SAVE_TEXT);
    // The store warns that the save file is damaged: that file is this gate's own junk, in
    // the scratch store. Anything else it says is passed on.
    std::vector<LogCapture::Line> said;
    {
        LogCapture quiet(false);
        save.load_save();
        said = quiet.lines();
    }
    // Runs after the capture has ended, so that the lines passed on reach the log. Only a warning
    // that names the damaged copy's path is swallowed; an error, or a warning about anything else,
    // still shows.
    for (const LogCapture::Line& line : said)
        if (line.level != LogLevel::WARNING || line.text.find(save.damaged_copy_path().string()) == std::string::npos)
            emit_line(line.level, line.text);
    const bool recovered = total_upgrade_levels() == 0 && save.data.contains("version");
    // Saves the recovered data so that the gate does not end on the junk text. Upgrades are at
    // zero from here on, and the later gates do not read them.
    save.save_now();
    _check("G6_save_robust", roundtrip && recovered,
           format("roundtrip=%s corrupt_recovery=%s", truth(roundtrip), truth(recovered)));
    return 0;
}

int TestDriver::_g7_orbital() {
    OrbitalSim sim;
    sim.wells = {{{0.0, 0.0}, 100.0, "gas_giant", 20.0}};
    // The start speed is that of a circular orbit, sqrt(G * M / r) with M = 100 and r = 200, so
    // the distance and the energy should hardly change.
    const glm::dvec2 p0{200.0, 0.0}, v0{0.0, std::sqrt(OrbitalSim::G * 100.0 / 200.0)}, dv{26.0, -6.0};
    const double dt = OrbitalSim::FIXED_DT;
    const int burn_steps = OrbitalSim::whole_steps(1.0, dt);  // one second
    // Velocity Verlet: the position moves by v*dt + a*dt²/2, then the velocity by the mean of the
    // accelerations at both ends. The burn spreads `dv` evenly over its steps. Each call starts
    // from p0 and v0 again, so flights do not affect each other.
    auto fly = [&](int steps, bool burn) {
        glm::dvec2 p = p0, v = v0;
        for (int i = 0; i < steps; ++i) {
            const glm::dvec2 a = sim.accel_at(p);
            if (burn && i < burn_steps) v += dv * dt;
            p = p + v * dt + a * dt * dt / 2.0;
            const glm::dvec2 a1 = sim.accel_at(p);
            v = v + (a + a1) * dt / 2.0;
        }
        return std::pair{p, v};
    };
    // The same burn flown twice must end at the same point; any difference would mean that
    // accel_at() depends on something besides the position.
    const double repeat_drift = glm::length(fly(600, true).first - fly(600, true).first);
    const double e0 = sim.energy(p0, v0);
    // Flown without the burn, since a burn changes the energy by design.
    const auto [p1, v1] = fly(3600, false);
    const double e1 = sim.energy(p1, v1);
    // The drift is relative to the starting energy, but never divided by less than 1, so an energy
    // near zero cannot blow it up.
    const double energy_drift = std::abs(e1 - e0) / std::max(std::abs(e0), 1.0);
    _check("G7_orbital", repeat_drift < 0.000001 && energy_drift < 0.005,
           "repeat_drift=" + up_to_decimals(repeat_drift, 12) + " energy_drift=" + up_to_decimals(energy_drift, 6) +
               " over 6.4 circular orbits");
    return 0;
}

int TestDriver::_g8_transition_once() {
    PlanetaryStateBus& bus = svc().bus();
    int signals = 0;
    const auto id = bus.phase_changed.connect([&signals](int, int) { ++signals; });
    bus.request_phase(Phase::FREEZE, true);
    bus.request_phase(Phase::FREEZE, true);
    // The handler writes to a local variable, so it must be disconnected before the function
    // returns. Only signals sent from within the two requests are counted.
    bus.phase_changed.disconnect(id);
    _check("G8_transition_once", signals == 1, format("signals=%d", signals));
    return 0;
}

int TestDriver::_g9_input_modes() {
    InputMode& m = svc().input_mode();
    m.set_mode(Mode::OVERWORLD);
    const bool a = m.is_gameplay();
    m.set_mode(Mode::ASTROLABE);
    // True if either mode is reported. As the gate also wants `c` false, it passes only when
    // is_astrolabe() is the one that holds.
    const bool b = m.is_gameplay() || m.is_astrolabe();
    const bool c = m.is_gameplay();
    // Puts the game back in overworld mode for the frames left before the program quits.
    m.set_mode(Mode::OVERWORLD);
    _check("G9_input_modes", a && b && !c, format("overworld=%s astrolabe=%s overlap=%s", truth(a), truth(b), truth(c)));
    return 0;
}

} // namespace kel::game
