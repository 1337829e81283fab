/*
 * Makes textures from loaded, generated or given pixels and tracks which part changed since the
 * last upload. Each factory ends in Texture::create, while the image makers only fill CPU pixels.
 * After writing through edit_image, callers must call mark_dirty, which raises the version and
 * grows one dirty rectangle.
 */
#include "engine/gfx/Texture.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/GpuRelease.h"

namespace kel {

TextureRef Texture::create(Image image, TextureOptions options) {
    // Plain new, because std::make_shared cannot reach the private constructor.
    return TextureRef(new Texture(std::move(image), options));
}

TextureRef Texture::load(std::string_view resource_path, TextureOptions options) {
    auto img = Image::load_resource(resource_path);
    if (!img) return nullptr;
    return create(std::move(*img), options);
}

Texture::~Texture() {
    // An id of 0 means no GPU copy was made, so there is nothing to release.
    if (gpu.id) gpu_release(GpuKind::TEXTURE, gpu);
}

void Texture::mark_dirty() {
    ++_version;
    _dirty = {0, 0, width(), height()};
}

void Texture::mark_dirty(int x, int y, int w, int h) {
    ++_version;
    if (_dirty.empty()) {
        _dirty = {x, y, x + w, y + h};
    } else {
        // One bounding box holds all pending edits: 8 x 8 regions at (0, 0) and (100, 100) merge
        // into (0, 0)-(108, 108), including the untouched pixels between.
        _dirty.x0 = std::min(_dirty.x0, x); _dirty.y0 = std::min(_dirty.y0, y);
        _dirty.x1 = std::max(_dirty.x1, x + w); _dirty.y1 = std::max(_dirty.y1, y + h);
    }
}

TextureRef make_white_texture(int size) {
    return Texture::create(Image(size, size, Color::white()));
}

float glow_alpha(float t) {
    static const float T[] = {0.0f, 0.18f, 0.5f, 1.0f};
    static const float A[] = {1.0f, 0.55f, 0.14f, 0.0f};
    if (t <= 0.0f) return 1.0f;
    if (t >= 1.0f) return 0.0f;
    // For t = 0.34 the segment is 0.18 to 0.5, halfway along, giving 0.55 - 0.41 * 0.5 = 0.345.
    for (int i = 1; i < 4; ++i)
        if (t <= T[i]) return A[i - 1] + (A[i] - A[i - 1]) * (t - T[i - 1]) / (T[i] - T[i - 1]);
    return 0.0f;
}

Image make_glow_image(int size) {
    Image img(size, size, Color::transparent());
    float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f - c) / c, dy = (y + 0.5f - c) / c;
            uint8_t* p = img.at(x, y);
            // Colour stays white even at zero alpha, so filtering and mipmaps blend in no dark
            // fringe.
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(glow_alpha(std::sqrt(dx * dx + dy * dy)) * 255.0f + 0.5f);
        }
    return img;
}

TextureRef make_glow_texture(int size) {
    return Texture::create(make_glow_image(size), {.linear = true, .repeat = false, .mipmaps = true});
}

Image make_gradient_image(const Gradient& gradient, int width, int height, GradientFill fill) {
    width = std::max(1, width);
    height = std::max(1, height);
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float t;
            if (fill == GradientFill::LINEAR) {
                // Dividing by width - 1 puts offsets 0 and 1 exactly on the first and last
                // columns; a single column would divide by zero, so it takes offset 0.
                t = width > 1 ? float(x) / float(width - 1) : 0.0f;
            } else {
                float dx = (x + 0.5f) / width * 2.0f - 1.0f, dy = (y + 0.5f) / height * 2.0f - 1.0f;
                t = std::sqrt(dx * dx + dy * dy);
            }
            img.set(x, y, gradient.sample(t));
        }
    return img;
}

TextureRef make_gradient_texture(const Gradient& gradient, int width, int height, GradientFill fill) {
    return Texture::create(make_gradient_image(gradient, width, height, fill));
}

TextureRef make_noise_texture(const NoiseParams& params) {
    return Texture::create(cached_noise_image(params), {.linear = true, .repeat = true, .mipmaps = false});
}

TextureRef make_noise_texture(uint32_t seed, float frequency) {
    NoiseParams p;
    p.seed = seed;
    p.frequency = frequency;
    return make_noise_texture(p);
}

} // namespace kel
