/*
 * Turns sound files, read through libsndfile, or ready-made samples into stream objects that
 * players share. load() takes format, length and loop flag from the file, then either closes it
 * and keeps the path for each player to decode from, or decodes everything into interleaved
 * floats. Failure gives a null pointer, not an exception.
 */
#include "engine/audio/AudioStream.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <sndfile.h>

#include <string_view>

namespace kel {

double AudioStream::length() const {
    return _sample_rate > 0 ? double(_frames) / double(_sample_rate) : 0.0;
}

std::shared_ptr<AudioStream> AudioStream::load(const std::filesystem::path& file, AudioLoad mode) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) {
        log_warning(format("Audio: cannot open %s (%s)", file.c_str(), sf_strerror(nullptr)));
        return nullptr;
    }
    if (info.channels < 1 || info.samplerate <= 0) {
        log_warning(format("Audio: %s has no usable audio", file.c_str()));
        sf_close(sf);
        return nullptr;
    }

    auto stream = std::make_shared<AudioStream>();
    stream->_path = file;
    stream->_channels = info.channels >= 2 ? 2 : 1;
    stream->_sample_rate = info.samplerate;
    stream->_frames = info.frames;

    SF_INSTRUMENT inst{};
    // Only the first loop's mode counts; its start and end points are not kept, so playback wraps
    // over the whole file.
    if (sf_command(sf, SFC_GET_INSTRUMENT, &inst, sizeof(inst)) == SF_TRUE && inst.loop_count > 0 &&
        inst.loops[0].mode == SF_LOOP_FORWARD)
        stream->_loop = true;
    if (const char* comment = sf_get_string(sf, SF_STR_COMMENT); comment && std::string_view(comment) == LOOP_COMMENT)
        stream->_loop = true;

    // length() relies on the rate and frame count set above. At 44100 Hz, AUTO decodes 661500
    // frames (exactly 15 s) into memory and streams anything longer.
    const bool to_memory = mode == AudioLoad::MEMORY ||
                           (mode == AudioLoad::AUTO && stream->length() <= STREAM_THRESHOLD_S);
    if (!to_memory) {
        stream->_storage = Storage::STREAMED;
        sf_close(sf);
        return stream;
    }

    // Decode in chunks: Ogg files do not always report an exact frame count.
    const int file_ch = info.channels;
    const int out_ch = stream->_channels;
    std::vector<float> chunk(size_t(4096) * size_t(file_ch));
    std::vector<float>& out = stream->_samples;
    // The reported count only sizes the reservation; the loop reads until no frames come back.
    if (info.frames > 0) out.reserve(size_t(info.frames) * size_t(out_ch));
    for (;;) {
        const sf_count_t got = sf_readf_float(sf, chunk.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < out_ch; ++c) out.push_back(chunk[size_t(i) * size_t(file_ch) + size_t(c)]);
    }
    sf_close(sf);
    // Counts what was really decoded: 2000 stereo samples give 1000 frames, whatever the header
    // said.
    stream->_frames = int64_t(out.size() / size_t(out_ch));
    stream->_storage = Storage::MEMORY;
    return stream;
}

std::shared_ptr<AudioStream> AudioStream::load_resource(std::string_view rel, AudioLoad mode) {
    return load(Resources::path(rel), mode);
}

std::shared_ptr<AudioStream> AudioStream::from_samples(std::vector<float> interleaved, int channels,
                                                       int sample_rate) {
    if (channels < 1 || channels > 2 || sample_rate <= 0) return nullptr;
    auto stream = std::make_shared<AudioStream>();
    stream->_channels = channels;
    stream->_sample_rate = sample_rate;
    stream->_frames = int64_t(interleaved.size() / size_t(channels));
    // Cuts an incomplete last frame: 7 stereo samples give 3 frames, and the seventh is dropped.
    interleaved.resize(size_t(stream->_frames) * size_t(channels));
    stream->_samples = std::move(interleaved);
    stream->_storage = Storage::MEMORY;
    return stream;
}

} // namespace kel
