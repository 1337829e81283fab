#include "game/overworld/radio/AudioIntegrator.h"

#include "engine/audio/AudioPlayerNode.h"
#include "engine/audio/AudioServer.h"
#include "engine/core/Log.h"
#include "engine/core/NodeRef.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneTree.h"
#include "game/art/SectorArt.h"
#include "game/overworld/radio/AudioDirector.h"
#include "game/services/DeviceWording.h"
#include "game/services/PlanetaryStateBus.h"

namespace kel::game {

// ---- the facts ----------------------------------------------------------------------------------

void RadioFacts::read(const PlanetaryStateBus& bus) {
    phase = int(bus.current_phase());
    cores_carried = bus.cores_carried();
    burn_count = bus.burn_count;
}

bool RadioFacts::still_true(RadioMoment moment) const {
    const Phase p = Phase(phase);
    // Once the finale's escape has begun, nothing of the slice before it is worth saying.
    const bool slice = act == Act::SLICE;
    switch (moment) {
    case RadioMoment::ALWAYS: return true;
    case RadioMoment::SLICE_START: return slice && p == Phase::THAW && cores_carried == 0;
    case RadioMoment::THAW: return slice && p == Phase::THAW;
    case RadioMoment::PLOT: return slice && p == Phase::BURN && burn_count == 0;
    case RadioMoment::FREEZE: return slice && p == Phase::FREEZE;
    case RadioMoment::COMPLETE: return slice && p == Phase::SLICE_COMPLETE;
    case RadioMoment::HELIOVORE: return act == Act::SLICE;
    case RadioMoment::FINALE: return act == Act::FINALE;
    }
    return true;
}

// ---- the radio ----------------------------------------------------------------------------------

AudioIntegrator::AudioIntegrator() : Node(NAME) { set_process_mode(ProcessMode::ALWAYS); }

void AudioIntegrator::ready() {
    _player = dynamic_cast<AudioPlayerNode*>(get_child_named("RadioPlayer"));
    if (!_player) {
        AudioServer* audio = Services::get() ? &Services::get()->audio() : nullptr;
        _player = make<AudioPlayerNode>("RadioPlayer", audio, "Master");
    }
    Services* s = Services::get();
    if (!s) return;
    PlanetaryStateBus& bus = s->bus();
    bus.chrono_rewind_triggered.connect(this, [this] { rewind(); });
    bus.supernova_sequence_started.connect(this, [this] { _facts.act = RadioFacts::Act::FINALE; });
    bus.continental_brake_engaged.connect(this, [this] { _facts.act = RadioFacts::Act::FINALE; });
}

std::string_view AudioIntegrator::subtitle_for(std::string_view file) {
    for (const RadioCueLine& line : RADIO_LINES)
        if (!file.empty() && line.file == file) return line.text;
    return "...";
}

std::string AudioIntegrator::worded(const RadioCueLine& line) {
    const std::string keys(line.text), pad(line.pad);
    // Under a colour-vision palette the subtitle names the repainted marks as they look.
    return SectorArt::colour_words_for_palette(
        DeviceWording::wording({keys.c_str(), line.pad.empty() ? nullptr : pad.c_str()}));
}

// The cue player's lines lead the moment: a cue goes before the script lines queued in the
// same frame (the director answers the same phase change the cue's caller made).
void AudioIntegrator::_push(const RadioCueLine& line) {
    auto at = _queue.end();
    if (line.feed == RadioFeed::CUE)
        while (at != _queue.begin() && std::prev(at)->line->feed == RadioFeed::SCRIPT && std::prev(at)->frame == _frame)
            --at;
    _queue.insert(at, Entry{&line, _frame});
}

void AudioIntegrator::queue_radio(const std::string& cue, float /*delay*/) {
    bool known = false;
    for (const RadioCueLine& line : RADIO_LINES) known = known || (line.feed == RadioFeed::CUE && line.cue == cue);
    if (!known) return;
    if (!_played_once.count(cue)) {
        _played_once.insert(cue);
        _told_in[cue] = _attempt;
        for (const RadioCueLine& line : RADIO_LINES)
            if (line.feed == RadioFeed::CUE && line.cue == cue) _push(line);
        return;
    }
    // The same moment on a later attempt: the script's telling of it, once in the visit.
    if (_told_in[cue] == _attempt || _retold.count(cue) || AudioDirector::line_count(cue) == 0) return;
    _retold.insert(cue);
    queue_script(cue);
}

void AudioIntegrator::queue_script(std::string_view cue) {
    // The same script already waiting is not queued twice.
    for (const Entry& e : _queue)
        if (e.line->feed == RadioFeed::SCRIPT && e.line->cue == cue) return;
    for (const RadioCueLine& line : RADIO_LINES)
        if (line.feed == RadioFeed::SCRIPT && line.cue == cue) _push(line);
    // A victory told during the finale's escape ends it: the surf's lines are past.
    if (cue == "victory" && _facts.act == RadioFacts::Act::FINALE) _facts.act = RadioFacts::Act::FINALE_WON;
}

void AudioIntegrator::skip_current() {
    _queue.clear();
    _stop_current();
}

void AudioIntegrator::rewind() {
    skip_current();
    ++_attempt;
    queue_radio("chrono_rewind");
    if (tree())
        if (auto* director = tree()->find<AudioDirector>("AudioDirector")) director->queue_radio("chrono_rewind");
}

void AudioIntegrator::set_ducked(bool on) {
    _ducked = on;
    if (_player && _player->player()) _player->player()->set_volume_db(on ? DUCK_DB : 0.0f);
}

void AudioIntegrator::_stop_current() {
    if (_player && _player->playing()) _player->stop();
    _voiced = false;
    _text_left = 0.0;
    if (!_current) return;
    _current = nullptr;
    if (Services* s = Services::get()) s->bus().radio_line_ended.emit();
}

// One rule for every line, when its turn comes: it is still true, and the objective or
// prompt on screen does not already name the control it names. A line given no voice is
// never said: its subtitle would show with nothing spoken.
bool AudioIntegrator::_worth_saying(const RadioCueLine& line) {
    if (line.file.empty()) return false;
    if (Services* s = Services::get()) _facts.read(s->bus());
    return _facts.still_true(line.moment) && !DeviceWording::names_on_screen(line.names_action());
}

void AudioIntegrator::_start_next() {
    while (!_queue.empty() && !_current) {
        const RadioCueLine& line = *_queue.front().line;
        _queue.pop_front();
        if (!_worth_saying(line)) {
            line_dropped.emit(line);
            continue;
        }
        _current = &line;
        const std::string path = std::string(AUDIO_DIR) + std::string(line.file);
        _voiced = _player && Resources::exists(path) && _player->play_resource(path);
        _text_left = _voiced ? 0.0 : TEXT_ONLY_SECONDS;
        if (Services* s = Services::get()) s->bus().radio_line.emit(line.speaker, worded(line));
        // A handler of radio_line may have skipped the radio.
        if (_current) line_started.emit(line);
    }
}

void AudioIntegrator::_end_current() {
    _current = nullptr;
    _voiced = false;
    if (Services* s = Services::get()) s->bus().radio_line_ended.emit();
}

void AudioIntegrator::process(double dt) {
    ++_frame;
    if (_current) {
        if (_voiced) {
            if (_player && _player->playing()) return;
        } else {
            _text_left -= dt;
            if (_text_left > 0.0) return;
        }
        _end_current();
    }
    _start_next();
}

namespace {
void leave_when_said(SceneTree* t, const Node* screen, NodeRef<AudioIntegrator> radio, const char* path, double deadline,
                     const char* who) {
    const AudioIntegrator* r = radio.get();
    if (r && !r->idle() && t->time() < deadline) {
        t->after(0.05, screen, [=] { leave_when_said(t, screen, radio, path, deadline, who); }, true);
        return;
    }
    if (t->is_paused()) t->set_pause(false);
    if (!t->change_screen(path)) log_warning(format("%s: %s is not available", who, path));
}
} // namespace

void AudioIntegrator::change_screen_when_said(SceneTree* t, const char* path, double delay, double wait_max,
                                              const char* who) {
    NodeRef<AudioIntegrator> radio = t->find<AudioIntegrator>(NAME);
    const Node* screen = t->current_screen();
    t->after(delay, screen, [=] { leave_when_said(t, screen, radio, path, t->time() + wait_max, who); }, true);
}

} // namespace kel::game
