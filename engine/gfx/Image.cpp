#include "engine/gfx/Image.h"

#include <fstream>
#include <iterator>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace kel {

Image::Image(int w, int h, Color fill) : width(w), height(h), pixels(size_t(std::max(w, 0)) * std::max(h, 0) * 4) {
    uint32_t c = fill.to_rgba8();
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = uint8_t(c); pixels[i + 1] = uint8_t(c >> 8);
        pixels[i + 2] = uint8_t(c >> 16); pixels[i + 3] = uint8_t(c >> 24);
    }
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
    stbi_uc* px = stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &n, 4);
    if (!px) return std::nullopt;
    Image img;
    img.width = w; img.height = h;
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
    if (!stbi_write_png(file.string().c_str(), width, height, 4, pixels.data(), width * 4)) {
        log_error(format("Image: cannot write %s", file.string().c_str()));
        return false;
    }
    return true;
}

} // namespace kel
