// Watches the one radio and the subtitles frame by frame over a run and notes every fault
// a listener would notice: a subtitle up while no line is being said (or showing other words
// than the line's), a line said with no subtitle, a subtitle that starts later than its voice,
// a line without its voice, two lines at once. It also counts the voice files heard.
#pragma once

#include "engine/audio/AudioPlayerNode.h"
#include "engine/core/Log.h"
#include "engine/core/NodeRef.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Label.h"
#include "game/overworld/interface/SubtitleDisplay.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <map>
#include <string>
#include <vector>

namespace kel::test {

/// What a watch saw; kept by the test, so it outlives the screen (the slice ends at the menu).
struct RadioLog {
    std::vector<std::string> faults;
    std::map<std::string, int> voiced;  ///< voice file -> times heard
    int lines = 0;                      ///< lines started
    int dropped = 0;                    ///< lines dropped unsaid

    std::string report() const {
        std::string s;
        for (size_t i = 0; i < faults.size() && i < 12; ++i) s += faults[i] + "\n";
        return s;
    }
};

class RadioWatch : public Node {
public:
    /// Longest a subtitle may trail its voice, seconds.
    static constexpr double MAX_LAG = 0.2;

    explicit RadioWatch(RadioLog& log) : Node("RadioWatch"), _log(log) { set_process_mode(ProcessMode::ALWAYS); }

protected:
    void ready() override {
        // Joining a radio already speaking: its line is open.
        if (auto* radio = tree()->find<game::AudioIntegrator>(game::AudioIntegrator::NAME); radio && radio->playing()) {
            _open = true;
            _line = radio->current();
            _since = tree()->time();
            ++_log.lines;
            if (radio->voiced()) ++_log.voiced[std::string(_line->file)];
        }
        game::PlanetaryStateBus& bus = game::Services::get()->bus();
        bus.radio_line.connect(this, [this](int, const std::string& text) {
            if (_open) _fault("two lines at once: \"" + text + "\" over \"" + _open_text + "\"");
            _open = true;
            _open_text = text;
        });
        bus.radio_line_ended.connect(this, [this] {
            if (!_open) _fault("a line ended that never started");
            _open = false;
        });
    }

    void process(double) override {
        if (!tree()) return;
        auto* radio = tree()->find<game::AudioIntegrator>(game::AudioIntegrator::NAME);
        auto* subs = tree()->find<game::SubtitleDisplay>("SubtitleDisplay");
        if (radio && !_radio.is(radio)) {
            _radio = radio;
            radio->line_dropped.connect(this, [this](const game::RadioCueLine&) { ++_log.dropped; });
        }
        if (!radio) return;
        const double now = tree()->time();
        const game::RadioCueLine* line = radio->current();
        if (line != _line) {
            _line = line;
            _since = now;
            if (line) {
                ++_log.lines;
                if (radio->voiced()) ++_log.voiced[std::string(line->file)];
                else _fault("said without its voice: " + std::string(line->file));
            }
        }
        if (line && radio->voiced() && !(radio->player() && radio->player()->playing()))
            _fault("the voice stopped before its line ended: " + std::string(line->file));
        if (!subs) return;
        if (subs->is_showing() && !line) _fault("a subtitle with nothing said: " + subs->line_label()->text());
        if (line && subs->is_showing() && subs->line_label()->text() != game::AudioIntegrator::worded(*line))
            _fault("the subtitle shows other words than " + std::string(line->file));
        if (line && !subs->is_showing() && now - _since > MAX_LAG)
            _fault("no subtitle " + std::to_string(now - _since) + " s into " + std::string(line->file));
    }

private:
    void _fault(std::string what) {
        if (_log.faults.size() < 200) _log.faults.push_back(format("t=%.2f ", tree() ? tree()->time() : 0.0) + what);
    }

    RadioLog& _log;
    NodeRef<game::AudioIntegrator> _radio;
    const game::RadioCueLine* _line = nullptr;
    double _since = 0.0;
    bool _open = false;
    std::string _open_text;
};

} // namespace kel::test
