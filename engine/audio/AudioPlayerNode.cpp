/*
 * Ties a player's lifetime to a tree node: destroying the node stops the voice and then frees its
 * slot.
 */
#include "engine/audio/AudioPlayerNode.h"

#include "engine/audio/AudioServer.h"

namespace kel {

AudioPlayerNode::AudioPlayerNode(std::string name, AudioServer* server, std::string_view bus)
    : Node(std::move(name)) {
    // Reads the name back from the node, because the parameter has been moved from.
    if (server) _player = server->create_player(this->name(), bus);
}

AudioPlayerNode::~AudioPlayerNode() {
    if (_player) _player->stop();
}

bool AudioPlayerNode::play_resource(std::string_view path) {
    if (!_player) return false;
    auto stream = AudioStream::load_resource(path, AudioLoad::MEMORY);
    // A failed load returns before set_stream(), so the current sound plays on.
    if (!stream) return false;
    _player->set_stream(std::move(stream));
    _player->play();
    return true;
}

void AudioPlayerNode::stop() {
    if (_player) _player->stop();
}

} // namespace kel
