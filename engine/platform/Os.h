// What the game may ask of the system: build facts (development build,
// version), the per-user data directory and its persistence, the default
// font, clocks and the local calendar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace kel {

/// A local calendar date and wall-clock time.
struct LocalDateTime {
    int year = 1970, month = 1, day = 1;     ///< month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
    int weekday = 4;                          ///< 0 = Sunday
    bool dst = false;                         ///< daylight-saving time in force
};

class Os {
public:
    /// True in development builds (they print the "[E2E] " lines).
    static constexpr bool is_dev_build() { return KELVARINE_DEV != 0; }
    /// The build's version text, e.g. "0.1.0".
    static const char* version() { return KELVARINE_VERSION; }
    /// True on phones and tablets, where there is no window to close and the system's back
    /// request is the way out.
    static constexpr bool is_mobile() {
#if defined(__ANDROID__) || (defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
        return true;
#else
        return false;
#endif
    }

    /// The per-user data directory ("kelvarine", no organisation folder; on
    /// Linux $XDG_DATA_HOME/kelvarine/), created when missing. Empty on failure,
    /// with the reason in *why (logged as an error when `why` is null). With
    /// neither HOME nor XDG_DATA_HOME set there is none: never the current folder.
    static std::filesystem::path user_data_dir(std::string* why = nullptr);
    /// Makes what was just written under user_data_dir() last. Where files are the disk's
    /// already it does nothing; in the browser it copies the folder to the page's persistent
    /// storage (IndexedDB), in the background.
    static void persist_user_data();
    /// The font file text is drawn with (DejaVu Sans Bold): found through fontconfig on the
    /// desktop, packaged with the page in the browser. Empty when there is none.
    static std::filesystem::path default_font_file();
    /// Drawable pixels per inch where the platform defines its own (0: take the display's).
    /// In the browser that is 160 times the device pixel ratio: a CSS pixel is the web's
    /// density-independent pixel, which phones size as a 160th of an inch (SDL's own figure
    /// there, 96 times the ratio, would make a phone's touch targets a third too small, and the
    /// window-to-drawable factor on top counts the ratio twice).
    static float platform_pixels_per_inch();

    /// Milliseconds of a monotonic clock since the program started.
    static std::uint64_t ticks_msec();
    /// Seconds since the Unix epoch (wall clock).
    static std::int64_t unix_time();
    /// The local date and time now.
    static LocalDateTime local_now();
    /// The local date and time of a Unix time.
    static LocalDateTime local_at(std::int64_t unix_seconds);
};

} // namespace kel
