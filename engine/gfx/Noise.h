// Tileable fractal simplex noise: the seamless nebula textures and anything else that needs
// smooth, deterministic, wrap-around noise. Pure CPU, no GPU needed.
#pragma once

#include <cstdint>

#include "engine/gfx/Image.h"

namespace kel {

/// Simplex noise on a triangular lattice that repeats every `period` cells in x and in y
/// (period is rounded up to an even number >= 2). Roughly in -1..1, smooth, 0 at lattice points.
float periodic_simplex(float x, float y, int period, uint32_t seed);

struct NoiseParams {
    uint32_t seed = 0;        // any value; the same seed gives the same image
    float frequency = 0.01f;  // features per pixel: about size * frequency blobs across the image
    int size = 512;           // width and height in pixels
    int octaves = 5;          // fractal layers, each twice the frequency and half the amplitude
    float lacunarity = 2.0f;  // frequency step between octaves (kept an integer so the tiling holds)
    float gain = 0.5f;        // amplitude step between octaves
    bool normalize = true;    // stretch the result to the full 0..1 range
    bool operator==(const NoiseParams&) const = default;
};

/// Fractal sum of periodic_simplex over one whole period, so the image wraps seamlessly in
/// both axes. The cell count across is size * frequency rounded to an even number >= 2.
/// Grey in RGB, opaque alpha. Deterministic for equal params on every machine.
Image make_noise_image(const NoiseParams& params);

/// The seed periodic_simplex gets for one octave of make_noise_image (to recompute a pixel).
uint32_t octave_seed(uint32_t seed, int octave);

/// Same as make_noise_image, but remembers every image it made (keyed by all the params), so
/// screens that ask for the same noise again get it at once. The reference lasts until
/// release_noise_cache().
const Image& cached_noise_image(const NoiseParams& params);
/// Forgets every image cached_noise_image made (textures made from them keep their own
/// pixels): a screen that needs none of them gives the memory back; asked again, an image is
/// made again, the same to the bit.
void release_noise_cache();

} // namespace kel
