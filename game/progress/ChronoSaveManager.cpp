#include "game/progress/ChronoSaveManager.h"
#include "game/progress/PlayerOptions.h"

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "game/flight/SectorDefs.h"
#include "game/flight/SectorRun.h"
#include "game/progress/InstanceLock.h"
#include "game/progress/Rewards.h"
#include "game/progress/SaveFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace kel::game {

using nlohmann::json;
using namespace json_read;

const std::array<UpgradeTrack, 4> ChronoSaveManager::TRACKS = {{
    {"hook_range", "HEAT-HOOK RANGE", 4, 5.0, "+5 m grapple reach per level."},
    {"thermal_suit", "THERMAL SUIT", 4, 12.0, "Slows core-heat drain by 12% of base per level."},
    {"pulse_recharge", "PULSE CAPACITOR", 3, 2.0, "Thermal Pulse recharges 2 s faster per level."},
    {"thruster_output", "THRUSTER YIELD", 3, 15.0, "Burns deliver 15% more delta-v per level."},
}};

const std::array<const char*, 6> ChronoSaveManager::MASCOTS = {"Sunny", "Orbit", "Mochi", "Blip", "Pip", "Nova"};

namespace {

// The escape's ranks, best last; 0 for anything that is not one.
int escape_rank_order(std::string_view r) {
    if (r == "S") return 4;
    if (r == "A") return 3;
    if (r == "B") return 2;
    if (r == "C") return 1;
    return 0;
}

// The game never writes anything nested this deep; a document that is (a
// damaged or hostile file) has its deep parts dropped while parsing, so the
// recursive writer can never run out of stack on a block kept verbatim.
constexpr int MAX_DOCUMENT_DEPTH = 64;

const UpgradeTrack* find_track(std::string_view key) {
    for (const auto& t : ChronoSaveManager::TRACKS)
        if (key == t.key) return &t;
    return nullptr;
}

// Avatar rule: a whole number 0 <= v < MASCOTS.size(); anything else is 0.
int avatar_of(const json& v) {
    if (!is_whole(v)) return 0;
    double d = *number(v);
    return d >= 0.0 && d < double(ChronoSaveManager::MASCOTS.size()) ? int(d) : 0;
}

bool is_decimal_key(const std::string& key) {
    size_t i = key.size() > 0 && (key[0] == '+' || key[0] == '-') ? 1 : 0;
    if (i == key.size()) return false;
    for (; i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9') return false;
    return true;
}

double clamped_real(const json& doc, const char* key, double fallback, double lo, double hi) {
    return std::clamp(number_or(member(doc, key), fallback), lo, hi);
}

int clamped_int(const json& doc, const char* key, int lo, int hi) {
    return std::clamp(int_saturating_or(member(doc, key), 0), lo, hi);
}

/// An errno value in words, for the player: "No space left on device, error 28".
std::string in_words(int err) { return kel::format("%s, error %d", std::strerror(err), err); }

// Temporary files of earlier runs that died between create and rename. Only the lock's
// holder sweeps them: it is the one writer, so none of them is still being written.
void remove_stale_temp_files(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::string prefix = ChronoSaveManager::TEMP_FILE;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && it->is_regular_file(ec)) ::unlink(it->path().c_str());
    }
}

} // namespace

ChronoSaveManager::ChronoSaveManager(ProgressPlatform platform)
    : _platform(std::move(platform)), _files(_platform.files ? _platform.files : &real_save_files()),
      _dir(_platform.work_dir.empty() ? _platform.data_dir : _platform.work_dir) {
    if (_platform.data_dir.empty()) {
        // Never the current folder: the player did not ask for files there.
        data = _defaults();
        const std::string why =
            _platform.data_dir_problem.empty() ? std::string("there is no per-user data folder") : _platform.data_dir_problem;
        log_warning("Progress will not be saved in this run: " + why);
    } else {
        if (_platform.hold_instance_lock) {
            _lock = std::make_unique<InstanceLock>(_platform.data_dir / LOCK_FILE);
            if (!_lock->free_or_unlockable()) {
                // The copy that saves last would erase what the other one earned.
                _another_copy = true;
                log_warning("Kelvarine is already running: this copy plays without saving");
            } else if (_lock->held()) {
                remove_stale_temp_files(_platform.data_dir);
            }
        }
        _load_from(_platform.data_dir);
        // A refusal protects the file that could not be read; a work folder's save is
        // another file, and that one is the store's own.
        if (_dir != _platform.data_dir) _file_refused = false;
    }
    if (_platform.set_frame_rate_cap)
        _platform.set_frame_rate_cap(truthy_or(member(data, "battery_saver"), false) ? BATTERY_SAVER_FPS : 0);
}

ChronoSaveManager::~ChronoSaveManager() = default;

bool ChronoSaveManager::saving_refused() const { return _dir.empty() || _file_refused || _another_copy; }

// ---- file -------------------------------------------------------------------

json ChronoSaveManager::_defaults() {
    json upgrades = json::object();
    for (const auto& t : TRACKS) upgrades[t.key] = 0;
    return json{
        {"version", SCHEMA_VERSION},
        {"upgrades", upgrades},
        {"sfx_volume", 0.8},
        {"music_volume", 0.6},
        {"mouse_sensitivity", 0.0022},
        {"invert_y", false},
        {"fullscreen", false},
        {"battery_saver", false},
        {"reduced_motion", false},
        {"render_quality", "auto"},
        {"best_result", 0},
        {"total_rewinds", 0},
        {"total_runs_completed", 0},
        {"best_sector_reached", 0},
        {"sector_stars", json::object()},
        {"seen_intro", false},
        {"tutorial_done", false},
        {"last_level", 0},
        {"pilot", "AAA"},
        {"avatar", 0},
        {"high_scores", json::array()},
    };
}

// Without a folder there are no files: never names in the current folder.
std::filesystem::path ChronoSaveManager::save_path() const { return _dir.empty() ? _dir : _dir / SAVE_FILE; }
std::filesystem::path ChronoSaveManager::temp_path() const {
    return _dir.empty() ? _dir : _dir / (std::string(TEMP_FILE) + "." + std::to_string(long(::getpid())));
}

int ChronoSaveManager::_level_count() const {
    return _platform.level_count ? _platform.level_count() : SectorDefs::count();
}

std::filesystem::path ChronoSaveManager::damaged_copy_path() const { return _dir.empty() ? _dir : _dir / DAMAGED_COPY; }

void ChronoSaveManager::_refuse_file(const std::filesystem::path& file, const std::string& why) {
    _file_refused = true;
    log_warning(kel::format("Save file %s %s: it is left untouched, and progress made in this run will not be saved",
                            file.c_str(), why.c_str()));
}

void ChronoSaveManager::_keep_damaged_copy(const std::filesystem::path& file, const std::string& text, const char* what) {
    const std::filesystem::path copy = damaged_copy_path();
    int handle = -1;
    int err = _files->create(copy, handle);
    if (err == 0) {
        err = _files->write(handle, text);
        const int close_err = _files->close(handle);
        if (err == 0) err = close_err;
        if (err != 0) _files->remove(copy);
    }
    if (err != 0) {
        // Without a copy the next save would destroy the only one.
        _refuse_file(file, kel::format("%s and cannot be copied to %s (%s)", what, copy.c_str(), std::strerror(err)));
        return;
    }
    log_warning(kel::format("Save file %s %s and was not loaded; starting over, a copy is kept as %s", file.c_str(),
                            what, copy.c_str()));
    if (_platform.stored) _platform.stored();
}

void ChronoSaveManager::load_save() {
    if (_dir.empty()) {
        data = _defaults();
        return;
    }
    _load_from(_dir);
}

void ChronoSaveManager::_load_from(const std::filesystem::path& dir) {
    data = _defaults();
    _file_refused = false;
    const std::filesystem::path path = dir / SAVE_FILE;
    FileRead file = _files->read(path);
    switch (file.status) {
    case FileRead::Status::MISSING: return;
    case FileRead::Status::NOT_A_FILE: _refuse_file(path, "is not a regular file"); return;
    case FileRead::Status::FAILED:
        _refuse_file(path, kel::format("cannot be read (%s)", std::strerror(file.error)));
        return;
    case FileRead::Status::TOO_LARGE:
        _refuse_file(path, kel::format("is larger than %d MB, more than any save holds",
                                       int(SaveFiles::MAX_READ_BYTES >> 20)));
        return;
    case FileRead::Status::OK: break;
    }
    std::optional<json> parsed = parse_object(file.text, MAX_DOCUMENT_DEPTH);
    if (!parsed) {
        _keep_damaged_copy(path, file.text, "is damaged");
        return;
    }
    const json& doc = *parsed;
    // The next save replaces a file of another version: what it held is kept aside
    // first, as a damaged file's is, so a newer game's progress is never simply lost.
    if (int_saturating_or(member(doc, "version"), 0) != SCHEMA_VERSION) {
        _keep_damaged_copy(path, file.text, "is from another version of the game");
        return;
    }

    json out = _defaults();

    const json& upgrades = member(doc, "upgrades");
    if (upgrades.is_object())
        for (const auto& t : TRACKS)
            out["upgrades"][t.key] = std::clamp(int_saturating_or(member(upgrades, t.key), 0), 0, t.max);

    out["sfx_volume"] = clamped_real(doc, "sfx_volume", 0.8, 0.0, 1.0);
    out["music_volume"] = clamped_real(doc, "music_volume", 0.6, 0.0, 1.0);
    out["mouse_sensitivity"] = clamped_real(doc, "mouse_sensitivity", 0.0022, 0.0005, 0.02);
    for (const char* key : {"invert_y", "fullscreen", "battery_saver", "reduced_motion", "seen_intro", "tutorial_done"})
        out[key] = truthy_or(member(doc, key), false);
    if (const json& q = member(doc, "render_quality"); q == "high" || q == "low") out["render_quality"] = q;
    out["best_result"] = clamped_int(doc, "best_result", 0, 1);
    for (const char* key : {"total_rewinds", "total_runs_completed", "best_sector_reached"})
        out[key] = std::max(0, int_saturating_or(member(doc, key), 0));
    out["last_level"] = clamped_int(doc, "last_level", 0, 999);
    if (const json& r = member(doc, "escape_best_rank"); r.is_string() && escape_rank_order(r.get<std::string>()) > 0)
        out["escape_best_rank"] = r;

    const json& stars = member(doc, "sector_stars");
    if (stars.is_object())
        for (auto it = stars.begin(); it != stars.end(); ++it)
            if (is_decimal_key(it.key()) && int_saturating(it.value()))
                out["sector_stars"][it.key()] = std::clamp(*int_saturating(it.value()), 0, 3);

    const json& pilot = member(doc, "pilot");
    if (pilot.is_string() && is_valid_tag(pilot.get<std::string>())) {
        out["pilot"] = pilot;
        out["avatar"] = avatar_of(member(doc, "avatar"));
    }

    const json& rows = member(doc, "high_scores");
    if (rows.is_array()) {
        const int levels = _level_count();
        for (const json& row : rows) {
            const json& tag = member(row, "tag");
            const json& points = member(row, "points");
            const json& level = member(row, "level");
            if (!tag.is_string() || !is_valid_tag(tag.get<std::string>())) continue;
            if (!is_whole(points) || !is_whole(level)) continue;
            double p = *number(points), l = *number(level);
            if (p < 1 || p > MAX_BOARD_POINTS || l < 1 || l > levels) continue;
            _rank(out["high_scores"], tag.get<std::string>(), int(p), int(l), avatar_of(member(row, "avatar")));
        }
    }

    // Rebound controls: only the shape is kept here ({"keys"|"pad": {action: [names]}}); the
    // names are checked against the actions and the devices when they are bound.
    const json& bindings = member(doc, "bindings");
    if (bindings.is_object()) {
        json kept = json::object();
        for (const char* device : {"keys", "pad"}) {
            const json& part = member(bindings, device);
            if (!part.is_object()) continue;
            for (auto it = part.begin(); it != part.end(); ++it) {
                json names = json::array();
                for (const json& n : it->is_array() ? *it : json::array({*it}))
                    if (n.is_string() && names.size() < 8) names.push_back(n);
                if (!names.empty()) kept[device][it.key()] = names;
            }
        }
        if (!kept.empty()) out["bindings"] = kept;
    }

    PlayerOptions::clean(doc, out);

    // Cleaned here once, so the economy's read-only queries never repair it.
    const json& rewards = member(doc, "rewards");
    if (rewards.is_object()) out["rewards"] = Rewards::clean(rewards);

    data = std::move(out);
}

void ChronoSaveManager::_save_failed(const std::string& warning) {
    // A full disk fails every save of the run the same way: said once, until saving works.
    if (!_failing) log_warning(warning);
    _failing = true;
}

bool ChronoSaveManager::save_now() {
    if (saving_refused()) return false;  // the one warning came at start or at load
    const std::filesystem::path tmp = temp_path();
    int handle = -1;
    if (const int err = _files->create(tmp, handle); err != 0) {
        _save_failed(kel::format("Save failed: cannot open temp file (%s)", in_words(err).c_str()));
        return false;
    }
    // Strings put into `data` by code are not checked for valid UTF-8; a bad
    // byte must cost one character, not the whole save.
    const std::string text = data.dump(2, ' ', false, json::error_handler_t::replace);

    // Only a temporary file that is complete on disk may replace the save:
    // otherwise a crash right after the rename leaves a truncated save.
    int err = _files->write(handle, text);
    if (err == 0) err = _files->sync(handle);
    int close_err = _files->close(handle);
    if (err == 0) err = close_err;
    if (err != 0) {
        _files->remove(tmp);
        _save_failed(kel::format("Save failed: cannot write temp file (%s); the last good save is kept",
                                 in_words(err).c_str()));
        return false;
    }

    // rename() replaces the old file atomically, so it is never deleted first:
    // if the rename fails the previous save is still whole.
    err = _files->rename(tmp, save_path());
    if (err != 0) {
        _files->remove(tmp);
        _save_failed(kel::format("Save rename failed: %d (%s); the last good save is kept", err, std::strerror(err)));
        return false;
    }
    // Makes the rename itself survive a power cut. The new file is already in
    // place and readable, and some file systems cannot sync directories, so a
    // failure here is not reported.
    _files->sync_dir(_dir);
    if (_platform.stored) _platform.stored();
    if (_failing) log_print(kel::format("Saving works again: %s is up to date", save_path().c_str()));
    _failing = false;
    return true;
}

// ---- settings ---------------------------------------------------------------

json ChronoSaveManager::get_setting(std::string_view key, const json& fallback) const {
    auto it = data.find(key);
    return it == data.end() ? fallback : *it;
}

void ChronoSaveManager::set_setting(std::string_view key, const json& value) {
    data[std::string(key)] = value;
    save_now();
}

// ---- campaign progress ------------------------------------------------------

int ChronoSaveManager::level_stars(int index) const {
    return int_saturating_or(member(member(data, "sector_stars"), std::to_string(index).c_str()), 0);
}

int ChronoSaveManager::total_stars() const {
    const json& stars = member(data, "sector_stars");
    int sum = 0;
    if (stars.is_object())
        for (const json& v : stars) sum = add_saturated(sum, int_saturating_or(v, 0));
    return sum;
}

bool ChronoSaveManager::is_unlocked(int index) const { return index == 0 || level_stars(index - 1) > 0; }

void ChronoSaveManager::reset_progress() {
    data["sector_stars"] = json::object();
    data["tutorial_done"] = false;
    data["last_level"] = 0;
    save_now();
}

std::string ChronoSaveManager::escape_best_rank() const {
    const json& r = member(data, "escape_best_rank");
    return r.is_string() && escape_rank_order(r.get<std::string>()) > 0 ? r.get<std::string>() : std::string();
}

bool ChronoSaveManager::record_escape_rank(std::string_view rank) {
    const int order = escape_rank_order(rank);
    if (order == 0 || order <= escape_rank_order(escape_best_rank())) return false;
    data["escape_best_rank"] = std::string(rank);
    save_now();
    return true;
}

void ChronoSaveManager::mark_result(bool completed) {
    if (completed) {
        data["best_result"] = 1;
        data["total_runs_completed"] = add_saturated(int_saturating_or(member(data, "total_runs_completed"), 0), 1);
    }
    save_now();
}

void ChronoSaveManager::add_rewind() {
    data["total_rewinds"] = add_saturated(int_saturating_or(member(data, "total_rewinds"), 0), 1);
    save_now();
}

// ---- high-score board -------------------------------------------------------

bool ChronoSaveManager::is_valid_tag(std::string_view tag) {
    return tag.size() == 3 && std::all_of(tag.begin(), tag.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

int ChronoSaveManager::_rank(json& board, const std::string& tag, int points, int level, int avatar) {
    if (!board.is_array()) board = json::array();
    for (size_t i = 0; i < board.size(); ++i) {
        if (member(board[i], "tag") != tag) continue;
        if (int_saturating_or(member(board[i], "points"), 0) >= points) return 0;
        board.erase(i);
        break;
    }
    size_t slot = 0;
    for (const json& row : board)
        if (int_saturating_or(member(row, "points"), 0) >= points) ++slot;
    if (slot >= size_t(BOARD_ROWS)) return 0;
    board.insert(board.begin() + std::ptrdiff_t(slot),
                 json{{"tag", tag}, {"points", points}, {"level", level}, {"avatar", avatar}});
    while (board.size() > size_t(BOARD_ROWS)) board.erase(board.size() - 1);
    return int(slot) + 1;
}

int ChronoSaveManager::flight_points(int level, int stars, int burns, double heat, double heat_max, int jewels) {
    std::int64_t points = std::int64_t(level) * 100 + std::int64_t(stars) * 1000 + std::int64_t(jewels) * 500;
    if (burns == 1) points += 500;
    // A run with no heat capacity has no heat left to reward (and must not
    // divide by zero).
    double ratio = heat_max > 0.0 ? std::clamp(heat / heat_max, 0.0, 1.0) : 0.0;
    if (std::isnan(ratio)) ratio = 0.0;
    points += std::llround(1000.0 * ratio);
    return add_saturated(0, points);
}

FlightScore ChronoSaveManager::record_flight(int level, const SectorRun& run, int jewels) {
    FlightScore score;
    score.points = flight_points(level, run.stars(), run.burns, run.heat, run.heat_max, jewels);
    const json& pilot = member(data, "pilot");
    score.tag = pilot.is_string() ? pilot.get<std::string>() : std::string("AAA");
    score.rank = _rank(data["high_scores"], score.tag, score.points, level, avatar_of(member(data, "avatar")));
    if (score.rank > 0) save_now();
    return score;
}

void ChronoSaveManager::select_pilot(std::string_view tag, int avatar) {
    if (!is_valid_tag(tag)) return;
    const int a = avatar_of(json(avatar));
    data["pilot"] = std::string(tag);
    data["avatar"] = a;
    json& board = data["high_scores"];
    if (board.is_array())
        for (json& row : board)
            if (row.is_object() && member(row, "tag") == tag) row["avatar"] = a;
    save_now();
}

// ---- overworld upgrades -----------------------------------------------------

int ChronoSaveManager::upgrade_level(std::string_view key) const {
    const UpgradeTrack* t = find_track(key);
    return t ? int_saturating_or(member(member(data, "upgrades"), t->key), 0) : 0;
}

double ChronoSaveManager::upgrade_amount(std::string_view key) const {
    const UpgradeTrack* t = find_track(key);
    return t ? upgrade_level(key) * t->per_level : 0.0;
}

double ChronoSaveManager::get_hook_bonus() const { return upgrade_amount("hook_range"); }

std::string ChronoSaveManager::upgrade_summary() const {
    std::string out;
    for (const auto& t : TRACKS) {
        int level = upgrade_level(t.key);
        if (level <= 0) continue;
        if (!out.empty()) out += " \u00b7 ";
        out += kel::format("%s %d", t.name, level);
    }
    return out.empty() ? std::string("None yet \u2014 the Chrono-Core keeps what you earn.") : out;
}

bool ChronoSaveManager::all_maxed() const {
    return std::all_of(TRACKS.begin(), TRACKS.end(), [this](const UpgradeTrack& t) { return upgrade_level(t.key) >= t.max; });
}

void ChronoSaveManager::_set_upgrade(const UpgradeTrack& track, int level) {
    if (!data["upgrades"].is_object()) data["upgrades"] = json::object();
    data["upgrades"][track.key] = level;
}

bool ChronoSaveManager::award_hook_upgrade(int rewind_count) {
    if (rewind_count == _last_award_rewind) return false;
    _last_award_rewind = rewind_count;
    const UpgradeTrack* weakest = nullptr;
    for (const auto& t : TRACKS)
        if (upgrade_level(t.key) < t.max && (!weakest || upgrade_level(t.key) < upgrade_level(weakest->key)))
            weakest = &t;
    if (!weakest) return false;
    _set_upgrade(*weakest, upgrade_level(weakest->key) + 1);
    save_now();
    return true;
}

bool ChronoSaveManager::award_track(std::string_view key) {
    const UpgradeTrack* t = find_track(key);
    if (!t || upgrade_level(key) >= t->max) return false;
    _set_upgrade(*t, upgrade_level(key) + 1);
    save_now();
    return true;
}

// ---- platform ---------------------------------------------------------------

CalendarDate ChronoSaveManager::local_date() const {
    return _platform.local_date ? _platform.local_date() : system_local_date();
}

} // namespace kel::game
