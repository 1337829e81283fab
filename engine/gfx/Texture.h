// A 2D texture: CPU pixels (always kept, so tests and tools can read them) plus the GPU copy
// that the render device makes on first use. Shared by reference (TextureRef).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/gfx/Gradient.h"
#include "engine/gfx/Image.h"
#include "engine/gfx/Noise.h"

namespace kel {

class Texture;
using TextureRef = std::shared_ptr<Texture>;

struct TextureOptions {
    bool linear = true;   // bilinear filtering (false: nearest, for pixel art)
    bool repeat = false;  // wrap around at the edges (false: clamp to edge)
    bool mipmaps = false; // build mipmaps, for textures drawn much smaller than their size
};

/// GPU object owned by a render device; `device` tells which device made it, so a handle
/// that outlived its device (tests make several) is never reused or deleted twice.
struct GpuHandle {
    uint32_t id = 0;
    uint32_t device = 0;
};

class Texture {
public:
    /// A texture holding these pixels.
    static TextureRef create(Image image, TextureOptions options = {});
    /// Reads a packaged PNG such as "art/quillmarsh-hero.png"; nullptr (one error logged) when it cannot.
    static TextureRef load(std::string_view resource_path, TextureOptions options = {});

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return _image.width; }
    int height() const { return _image.height; }
    const Image& image() const { return _image; }
    const TextureOptions& options() const { return _options; }

    /// Change pixels in place, then call mark_dirty so the GPU copy follows.
    Image& edit_image() { return _image; }
    /// Whole image changed.
    void mark_dirty();
    /// Only this pixel region changed (cheaper upload for the glyph atlas).
    void mark_dirty(int x, int y, int w, int h);

    // Used by the render device.
    struct DirtyRegion { int x0 = 0, y0 = 0, x1 = 0, y1 = 0; bool empty() const { return x1 <= x0 || y1 <= y0; } };
    uint64_t version() const { return _version; }
    const DirtyRegion& dirty_region() const { return _dirty; }
    void clear_dirty() const { _dirty = {}; }
    mutable GpuHandle gpu;           // set by the device that uploaded it
    mutable uint64_t gpu_version = 0; // the version that device holds

private:
    Texture(Image image, TextureOptions options) : _image(std::move(image)), _options(options) {}
    Image _image;
    TextureOptions _options;
    uint64_t _version = 1;
    mutable DirtyRegion _dirty;
};

// ---- generated textures ----------------------------------------------------------------

/// size x size opaque white (8-bit RGBA); also what a shader's TEXTURE reads when none is bound.
TextureRef make_white_texture(int size = 64);

/// Alpha of the radial glow at distance t from the centre, in units of the radius: 1.0 at 0,
/// 0.55 at 0.18, 0.14 at 0.5, 0.0 at 1.0, linear between, 0 beyond.
float glow_alpha(float t);
/// White size x size image whose alpha is glow_alpha of each pixel centre's distance from
/// the image centre, the radius being half the width.
Image make_glow_image(int size = 128);
/// The glow image as a texture (mipmapped: it is drawn at every size).
TextureRef make_glow_texture(int size = 128);

enum class GradientFill { LINEAR, RADIAL };
/// A ramp image: LINEAR runs left to right across width (height rows alike); RADIAL runs from
/// the centre (offset 0) to the middle of each edge (offset 1), clamped beyond.
Image make_gradient_image(const Gradient& gradient, int width = 256, int height = 1,
                          GradientFill fill = GradientFill::LINEAR);
TextureRef make_gradient_texture(const Gradient& gradient, int width = 256, int height = 1,
                                 GradientFill fill = GradientFill::LINEAR);

/// Seamless fractal noise texture (see Noise.h), repeat wrapping on. The pixels are generated
/// once per distinct params and shared; every call returns its own texture object.
TextureRef make_noise_texture(const NoiseParams& params);
/// Shorthand: 512 x 512, 5 octaves, the given seed and frequency.
TextureRef make_noise_texture(uint32_t seed, float frequency);

} // namespace kel
