// CPU pixel buffer (8-bit RGBA, straight alpha, top row first), with PNG decode and encode.
// Generated and loaded textures keep one, so their pixels can be checked without a GPU.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/gfx/Color.h"

namespace kel {

struct Image {
    int width = 0;               // pixels
    int height = 0;              // pixels
    std::vector<uint8_t> pixels; // width * height * 4 bytes, RGBA, row 0 at the top

    Image() = default;
    Image(int w, int h, Color fill = Color::transparent());

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* at(int px, int py) { return &pixels[(size_t(py) * width + px) * 4]; }
    const uint8_t* at(int px, int py) const { return &pixels[(size_t(py) * width + px) * 4]; }
    Color get(int px, int py) const;
    void set(int px, int py, Color c);
    /// Alpha of one pixel in 0..1.
    float alpha(int px, int py) const { return at(px, py)[3] / 255.0f; }

    /// The next mipmap level: half the size (at least 1 x 1), each pixel the mean of the
    /// 2 x 2 block it covers (clamped at an odd edge).
    Image half_size() const;

    /// Decodes PNG (or any format stb_image reads) from memory; nullopt when it is not an image.
    static std::optional<Image> decode(const void* data, size_t size);
    /// Reads an image file; logs one error naming the file when it cannot.
    static std::optional<Image> load_file(const std::filesystem::path& file);
    /// Reads a packaged resource such as "art/quillmarsh-hero.png".
    static std::optional<Image> load_resource(std::string_view resource_path);
    /// Writes a PNG; false (and one error naming the file) when it cannot.
    bool save_png(const std::filesystem::path& file) const;
};

} // namespace kel
