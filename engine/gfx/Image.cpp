/*
 * Fills, shrinks, reads and writes RGBA8 pixel buffers, with stb doing the PNG work. Loading a
 * resource resolves its path, reads the whole file into memory and decodes from there; decode
 * itself stays silent, and the file functions log the failure.
 */
#include "engine/gfx/Image.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace kel {

// Negative sizes allocate no pixels, although width and height keep the values given.
Image::Image(int w, int h, Color fill) : width(w), height(h), pixels(size_t(std::max(w, 0)) * std::max(h, 0) * 4) {
    // The packed colour holds red in its lowest byte and alpha in its highest, so the shifts write
    // R, G, B, A on a machine of either byte order.
    uint32_t c = fill.to_rgba8();
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = uint8_t(c); pixels[i + 1] = uint8_t(c >> 8);
        pixels[i + 2] = uint8_t(c >> 16); pixels[i + 3] = uint8_t(c >> 24);
    }
}

Image Image::half_size() const {
    Image out(std::max(1, width / 2), std::max(1, height / 2));
    // An empty source yields one pixel of the default fill, transparent.
    if (empty()) return out;
    for (int y = 0; y < out.height; ++y) {
        // The clamp matters when a side is 1: both samples then come from the same row. A height
        // of 5 gives 2 rows, read from source rows 0 to 3.
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const uint8_t* a = at(x0, y0);
            const uint8_t* b = at(x1, y0);
            const uint8_t* c = at(x0, y1);
            const uint8_t* d = at(x1, y1);
            uint8_t* o = out.at(x, y);
            // Adding 2 before dividing by 4 rounds to nearest, halves upward: a sum of 2 gives 1,
            // not 0.
            for (int k = 0; k < 4; ++k) o[k] = uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
    return out;
}

Color Image::get(int px, int py) const {
    const uint8_t* p = at(px, py);
    return Color::rgba8(p[0], p[1], p[2], p[3]);
}

void Image::set(int px, int py, Color c) {
    uint32_t v = c.to_rgba8();
    uint8_t* p = at(px, py);
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

std::optional<Image> Image::decode(const void* data, size_t size) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb expand every format to RGBA; n only receives the file's own channel
    // count.
    stbi_uc* px = stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &n, 4);
    if (!px) return std::nullopt;
    Image img;
    img.width = w; img.height = h;
    // The pixels are copied because the buffer belongs to stb and is freed on the next line.
    img.pixels.assign(px, px + size_t(w) * h * 4);
    stbi_image_free(px);
    return img;
}

std::optional<Image> Image::load_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log_error(format("Image: cannot open %s", file.string().c_str()));
        return std::nullopt;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto img = decode(bytes.data(), bytes.size());
    if (!img) log_error(format("Image: %s is not a readable image (%s)", file.string().c_str(), stbi_failure_reason()));
    return img;
}

std::optional<Image> Image::load_resource(std::string_view resource_path) {
    return load_file(Resources::path(resource_path));
}

bool Image::save_png(const std::filesystem::path& file) const {
    if (empty()) {
        log_error(format("Image: nothing to write to %s (empty image)", file.string().c_str()));
        return false;
    }
    // The last argument is the row stride in bytes: rows are packed without padding.
    if (!stbi_write_png(file.string().c_str(), width, height, 4, pixels.data(), width * 4)) {
        log_error(format("Image: cannot write %s", file.string().c_str()));
        return false;
    }
    return true;
}

} // namespace kel
