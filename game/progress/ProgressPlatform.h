// What the save store needs from the outside world, as a few plain seams the
// app fills in: where the save lives, today's date, the frame-rate cap, files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kel::game {

class SaveFiles;

/// A day of the local calendar (no time, no zone): the unit of daily warmth.
struct CalendarDate {
    int year = 1970;  ///< e.g. 2024
    int month = 1;    ///< 1 .. 12
    int day = 1;      ///< 1 .. 31

    bool operator==(const CalendarDate&) const = default;
};

/// "%04d-%02d-%02d", the form stored in the save file.
std::string format_date(const CalendarDate& date);
/// The calendar day before `date`, by pure calendar arithmetic. Going through
/// timestamps ("now minus 86400 s") gives the wrong day around daylight-saving
/// changes, so no clock is involved.
CalendarDate previous_day(const CalendarDate& date);
/// Today's date in the machine's local time zone.
CalendarDate system_local_date();

/// The engine facilities the save store reaches. The app wiring fills every
/// field from the platform; tests leave most of them empty.
struct ProgressPlatform {
    /// The per-user data directory holding the save file. It must exist. Empty: there is
    /// none, and the store plays from the defaults without saving (`data_dir_problem` says why).
    std::filesystem::path data_dir;
    /// Why there is no data directory, for the one warning ("HOME and XDG_DATA_HOME are unset").
    std::string data_dir_problem;
    /// Where the store keeps its files after loading the save once from `data_dir`. Empty:
    /// `data_dir` itself. The self-check points it at a scratch folder, so the player's
    /// files are only ever read.
    std::filesystem::path work_dir;
    /// Take the single-instance lock in `data_dir`: when another copy of the game holds it,
    /// this one plays without saving (see ChronoSaveManager::another_copy_running).
    bool hold_instance_lock = false;
    /// Today's local calendar date. Empty: system_local_date().
    std::function<CalendarDate()> local_date;
    /// Caps the frame rate at `fps` frames per second; 0 removes the cap.
    /// Called once on creation. Empty: skipped.
    std::function<void(int fps)> set_frame_rate_cap;
    /// Number of campaign levels, used to validate board rows on load.
    /// Empty: the level catalogue's count.
    std::function<int()> level_count;
    /// Called after a save, or a damaged save's copy, is whole on disk: where the data
    /// folder must be copied to lasting storage (the browser's), that happens then.
    /// Empty: skipped.
    std::function<void()> stored;
    /// File operations used to load and save. Null: the real file system.
    /// Not owned; must outlive the save store.
    SaveFiles* files = nullptr;
};

} // namespace kel::game
