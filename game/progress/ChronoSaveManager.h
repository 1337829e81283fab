// The save store: everything the game remembers between runs, held in memory
// as one JSON dictionary and written whole to the save file after every change.
#pragma once

#include "game/progress/ProgressPlatform.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace kel::game {

class SectorRun;
class InstanceLock;

/// One overworld upgrade track. The amount of a track is level x per_level.
struct UpgradeTrack {
    const char* key;   ///< key under "upgrades"
    const char* name;  ///< shown to the player
    int max;           ///< highest level
    double per_level;  ///< amount gained per level (metres, percent or seconds)
    const char* desc;
};

/// What record_flight returns: the flight's score and its board place.
struct FlightScore {
    int points = 0;
    int rank = 0;     ///< 1 .. 10 on the board, 0 when the board did not change
    std::string tag;  ///< the pilot the flight was entered under
};

/// Loads the save file on creation, keeps it in `data`, writes it after each
/// change. Plain and device-free: the platform comes in through `ProgressPlatform`.
///
/// Writing is crash-safe: the document goes to the temporary file, is flushed
/// to disk, and then atomically renamed over the save file, so at every moment
/// a complete save file (old or new) is on disk. The temporary file's name
/// carries the process id, so two writers can never rename each other's file.
///
/// Saving is refused for the whole run (one warning, the game plays on from
/// memory) when there is no data folder, when the save file is there but cannot
/// be read or is too large, or when another copy of the game holds the
/// single-instance lock (see ProgressPlatform).
class ChronoSaveManager {
public:
    static constexpr int SCHEMA_VERSION = 3;
    static constexpr const char* SAVE_FILE = "kelvarine_save.json";
    /// The temporary file's name starts so; temp_path() adds ".<process id>".
    static constexpr const char* TEMP_FILE = "kelvarine_save.json.tmp";
    /// The single-instance lock file in the data folder.
    static constexpr const char* LOCK_FILE = "kelvarine.lock";
    /// Where a save file that was read but could not be used is copied before
    /// the next save replaces it (one copy, the latest).
    static constexpr const char* DAMAGED_COPY = "kelvarine_save.json.bad";
    static constexpr int BOARD_ROWS = 10;
    static constexpr int MAX_BOARD_POINTS = 10500;  ///< best score the formula can give
    static constexpr int BATTERY_SAVER_FPS = 30;

    /// In this order: ties of award_hook_upgrade go to the earliest.
    static const std::array<UpgradeTrack, 4> TRACKS;
    /// The pilot mascots, indexed by avatar.
    static const std::array<const char*, 6> MASCOTS;

    /// Loads the save file and sets the frame-rate cap from "battery_saver".
    /// Writes nothing.
    explicit ChronoSaveManager(ProgressPlatform platform);
    ~ChronoSaveManager();

    /// The whole persisted state. Readers may use any key; a writer changes a
    /// key and then calls save_now().
    nlohmann::json data;

    /// Run-time win streak of the stardust economy (Rewards); never saved.
    int win_streak = 0;

    // ---- file ---------------------------------------------------------------
    /// Replaces `data` from the save file; missing or damaged parts fall back
    /// to their defaults. Writes nothing but, for a file that is not JSON or is
    /// of another version, the copy at damaged_copy_path(). A save file that
    /// exists but cannot be read (or is no regular file, or is larger than
    /// SaveFiles::MAX_READ_BYTES) is warned about once and never written over
    /// in this run.
    void load_save();
    /// Writes `data` to the save file. False when the file could not be
    /// replaced; the previous save file is then still intact. The first failure
    /// of a run of failures is warned about with its reason, and the first save
    /// that works again says so. False without a word while saving is refused.
    bool save_now();
    /// The files the store works on: in the work folder (see ProgressPlatform).
    std::filesystem::path save_path() const;
    std::filesystem::path temp_path() const;
    std::filesystem::path damaged_copy_path() const;
    /// The player's data folder (empty when there is none), whatever the work folder.
    const std::filesystem::path& data_dir() const { return _platform.data_dir; }
    /// The folder the store works in when it is not the data folder (the self-check's scratch
    /// folder); empty otherwise.
    const std::filesystem::path& work_dir() const { return _platform.work_dir; }
    /// True when another copy of the game holds the single-instance lock: this
    /// one plays without saving.
    bool another_copy_running() const { return _another_copy; }
    /// What a screen says while another copy holds the lock.
    static constexpr const char* ANOTHER_COPY_NOTICE = "KELVARINE IS ALREADY RUNNING: THIS COPY PLAYS WITHOUT SAVING";
    /// True while saves are refused for this run (no folder, unreadable file, another copy).
    bool saving_refused() const;

    // ---- settings -----------------------------------------------------------
    nlohmann::json get_setting(std::string_view key, const nlohmann::json& fallback) const;
    /// Stores without any check, then saves.
    void set_setting(std::string_view key, const nlohmann::json& value);

    // ---- campaign progress --------------------------------------------------
    int level_stars(int index) const;
    int total_stars() const;
    bool is_unlocked(int index) const;
    /// Clears stars, the tutorial flag and the last level; keeps everything else.
    void reset_progress();
    void mark_result(bool completed);
    void add_rewind();
    /// The best rank of the overworld's escape ("S", "A", "B" or "C"; "" before the first).
    /// Kept under "escape_best_rank", a key older saves lack and older readers skip.
    std::string escape_best_rank() const;
    /// Keeps `rank` when it beats the best so far, and saves then; an invalid letter
    /// changes nothing. True when it became the best.
    bool record_escape_rank(std::string_view rank);

    // ---- high-score board ---------------------------------------------------
    /// Scores a won run of the 1-based level number `level` and enters it on
    /// the board under the current pilot; saves when it ranks.
    FlightScore record_flight(int level, const SectorRun& run, int jewels);
    /// The points of a won flight (the formula of record_flight).
    static int flight_points(int level, int stars, int burns, double heat, double heat_max, int jewels);
    /// Makes `tag` the current pilot when it is a valid tag; rows of that tag
    /// take the new avatar. An invalid tag changes and saves nothing.
    void select_pilot(std::string_view tag, int avatar);
    static bool is_valid_tag(std::string_view tag);

    // ---- overworld upgrades -------------------------------------------------
    int upgrade_level(std::string_view key) const;
    double upgrade_amount(std::string_view key) const;
    double get_hook_bonus() const;
    std::string upgrade_summary() const;
    bool all_maxed() const;
    /// Raises the weakest track by one, at most once per overworld rewind:
    /// pass the state bus's `rewind_count`. Repeated calls with the same count
    /// return false and change nothing.
    bool award_hook_upgrade(int rewind_count);
    bool award_track(std::string_view key);

    // ---- platform -----------------------------------------------------------
    /// Today's local date, from the platform seam.
    CalendarDate local_date() const;

private:
    static nlohmann::json _defaults();
    int _level_count() const;
    static int _rank(nlohmann::json& board, const std::string& tag, int points, int level, int avatar);
    void _set_upgrade(const UpgradeTrack& track, int level);
    void _load_from(const std::filesystem::path& dir);
    void _refuse_file(const std::filesystem::path& file, const std::string& why);
    void _keep_damaged_copy(const std::filesystem::path& file, const std::string& text, const char* what);
    void _save_failed(const std::string& warning);

    ProgressPlatform _platform;
    SaveFiles* _files;
    std::filesystem::path _dir;  ///< the work folder
    std::unique_ptr<InstanceLock> _lock;
    int _last_award_rewind = -1;
    bool _file_refused = false;  ///< the save file could not be read: leave it alone
    bool _another_copy = false;  ///< another copy holds the lock: never save
    bool _failing = false;       ///< the last save failed (and was warned about)
};

} // namespace kel::game
