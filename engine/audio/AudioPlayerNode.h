// An audio player that lives in the tree: a named node owning one player of
// the audio server, so a screen part can hold a voice by element name and
// have it stop when the part goes.
#pragma once

#include "engine/audio/AudioPlayer.h"
#include "engine/core/Node.h"

#include <memory>
#include <string_view>

namespace kel {

class AudioServer;

class AudioPlayerNode : public Node {
public:
    /// A player on `bus`; without a server (or with every voice taken) the
    /// node exists but plays nothing.
    AudioPlayerNode(std::string name, AudioServer* server, std::string_view bus = "Master");
    ~AudioPlayerNode() override;

    /// The voice, or null when the server had none to give.
    AudioPlayer* player() const { return _player.get(); }
    /// Loads a packaged sound and plays it; false when it cannot be read.
    bool play_resource(std::string_view path);
    void stop();
    bool playing() const { return _player && _player->playing(); }

private:
    std::unique_ptr<AudioPlayer> _player;
};

} // namespace kel
