// The overworld's one radio ("AudioIntegrator"): a single queue of lines that both the cue
// player's cues and the script director's scripts feed, spoken one at a time through its
// "RadioPlayer" on "Master". A line starts with radio_line on the state bus and ends with
// radio_line_ended, so the subtitle shows exactly while the voice speaks. A line whose moment
// has passed, or that names a control the prompt on screen already names, is dropped when its
// turn comes. Tab (through InputMode) skips the line and everything queued; a rewind clears
// the queue. Runs through the pause.
#pragma once

#include "engine/core/Node.h"
#include "game/overworld/radio/RadioCues.h"
#include "game/services/Services.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace kel {
class AudioPlayerNode;
}

namespace kel::game {

class PlanetaryStateBus;

/// What the radio knows of the slice when it decides whether a line is still true.
struct RadioFacts {
    enum class Act { SLICE, FINALE, FINALE_WON };
    int phase = 0;             ///< Phase number
    int cores_carried = 0;
    int burn_count = 0;
    Act act = Act::SLICE;      ///< the slice, then the finale's escape, then its victory

    /// Reads the phase, cores and burns from the bus (the act is the radio's own).
    void read(const PlanetaryStateBus& bus);
    bool still_true(RadioMoment moment) const;
};

class AudioIntegrator : public Node, public SkipsCurrentLine {
public:
    static constexpr const char* NAME = "AudioIntegrator";
    static constexpr const char* AUDIO_DIR = "audio/radio/";
    /// How long a line without a voice (its file missing, no player) stays up, seconds.
    static constexpr double TEXT_ONLY_SECONDS = 3.3;
    /// How far the radio drops while a card asks for the player's attention, dB.
    static constexpr float DUCK_DB = -9.0f;

    AudioIntegrator();

    /// The cue player's cue: the first time in a visit its recorded lines join the queue in
    /// order. The first time its moment comes round again after a rewind it is told once
    /// more, in the script director's words for it (a second attempt hears the moment told
    /// afresh, not the same recording); other repeats and unknown cues are ignored. `delay`
    /// is not used.
    void queue_radio(const std::string& cue, float delay = 0.0f);
    /// The script director's lines of a cue, every time it is asked (unknown cues ignored).
    void queue_script(std::string_view cue);
    /// Stops the line being spoken and drops everything queued, from both feeds; the
    /// skipped line never advances the queue afterwards.
    void skip_current() override;
    /// A rewind: the queue and the line in progress go (as a skip), then the rewind's own
    /// lines are told, the cue's and the script director's.
    void rewind();
    /// While ducked the voice plays quieter (a card over the game).
    void set_ducked(bool on);
    bool ducked() const { return _ducked; }

    /// The subtitle of a voice file as written for the keyboard, "..." for a file the table lacks.
    static std::string_view subtitle_for(std::string_view file);
    /// The subtitle of a line for the device in hand and the colour-vision palette in use.
    static std::string worded(const RadioCueLine& line);

    /// A line is being said now.
    bool playing() const { return _current != nullptr; }
    /// Nothing said and nothing waiting.
    bool idle() const { return !_current && _queue.empty(); }
    /// The slice's way out: `delay` seconds from now, once the radio has said its last lines
    /// (waiting `wait_max` seconds more at most), changes to `path`. Bound to the current
    /// screen, so it never fires after the player has left it; `who` names the caller in the
    /// warning when `path` cannot be opened.
    static void change_screen_when_said(SceneTree* t, const char* path, double delay, double wait_max, const char* who);
    size_t queued() const { return _queue.size(); }
    /// The line being said, or null.
    const RadioCueLine* current() const { return _current; }
    /// Whether the line in progress is heard from its voice file (else it is text only).
    bool voiced() const { return _voiced; }
    bool was_played(const std::string& cue) const { return _played_once.count(cue) != 0; }
    AudioPlayerNode* player() const { return _player; }
    const RadioFacts& facts() const { return _facts; }

    /// Emitted as a line starts (after radio_line) and when one is dropped unsaid.
    Signal<const RadioCueLine&> line_started;
    Signal<const RadioCueLine&> line_dropped;

protected:
    void ready() override;
    void process(double dt) override;

private:
    struct Entry {
        const RadioCueLine* line;
        unsigned long frame;  // when it was queued
    };
    void _push(const RadioCueLine& line);
    void _stop_current();
    bool _worth_saying(const RadioCueLine& line);
    void _start_next();
    void _end_current();

    std::deque<Entry> _queue;
    std::set<std::string, std::less<>> _played_once;
    // The attempt (rewinds so far) in which each cue was first told, and the cues told again.
    std::map<std::string, int, std::less<>> _told_in;
    std::set<std::string, std::less<>> _retold;
    int _attempt = 0;
    const RadioCueLine* _current = nullptr;
    bool _voiced = false;
    double _text_left = 0.0;  // time left of a line without a voice, seconds
    bool _ducked = false;
    unsigned long _frame = 0;
    RadioFacts _facts;
    AudioPlayerNode* _player = nullptr;
};

} // namespace kel::game
