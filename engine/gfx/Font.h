// Fonts and text layout: FreeType glyphs with emboldening, extra glyph spacing and outlines,
// packed into a shared glyph atlas. Measuring and layout need no GPU (they work headless).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/Texture.h"

namespace kel {

enum class TextAlign { LEFT, CENTER, RIGHT };

/// Font sizes are clamped to 1..MAX_FONT_SIZE pixels (a glyph must fit an atlas page).
constexpr int MAX_FONT_SIZE = 512;

struct TextLayoutOptions {
    int size = 16;                     // font size in pixels (the em height)
    float max_width = 0.0f;            // > 0: wrap at spaces to fit this width (long words break anywhere)
    TextAlign align = TextAlign::LEFT; // per line, within max_width (or the widest line when not wrapping)
    float line_spacing = 0.0f;         // extra pixels between lines
};

/// One glyph placed by a layout.
struct LaidGlyph {
    uint32_t glyph = 0;   // glyph index in the font
    int char_index = 0;   // which character of the text (codepoints, counting spaces and newlines)
    glm::vec2 pen{0.0f};  // baseline origin, relative to the layout's top-left
};

struct TextLine {
    int first_glyph = 0;  // into TextLayout::glyphs
    int glyph_count = 0;
    float width = 0.0f;   // without trailing spaces
    float baseline = 0.0f; // y of the baseline from the layout's top
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<TextLine> lines;
    glm::vec2 size{0.0f}; // widest line x (number of lines x line height + spacing)
    int char_count = 0;   // codepoints in the text, for visible-character effects
    int font_size = 0;
};

/// Where a rendered glyph sits in the atlas.
struct GlyphSprite {
    TextureRef page;        // atlas page texture
    glm::vec2 offset{0.0f}; // from the pen position to the bitmap's top-left (y down)
    glm::vec2 size{0.0f};   // bitmap size in pixels
    glm::vec2 uv0{0.0f}, uv1{0.0f};
};

class Font;
using FontRef = std::shared_ptr<Font>;

class Font {
public:
    /// The platform's default font (DejaVu Sans Bold, see Os::default_font_file), shared. When no
    /// font can be found it logs one clear error and returns a font that measures text as empty
    /// and draws nothing (valid() false), so screens still run.
    static FontRef default_font();
    /// Any TrueType/OpenType file; invalid (and one error logged) when it cannot be read.
    static FontRef load_file(const std::filesystem::path& file);
    /// The file the platform picks for the default font; empty when there is none.
    static std::filesystem::path find_default_font_file();

    /// A new font on the same face: glyphs thickened by embolden (0.9 is heavy; the outline
    /// grows by embolden x size / 16 pixels; negative thins, range -2..2) and spacing extra
    /// pixels between glyphs.
    FontRef with_variation(float embolden, int spacing) const;

    bool valid() const { return _face != nullptr; }
    float embolden() const { return _embolden; }
    int spacing() const { return _spacing; }

    /// Pixels above the baseline.
    float ascent(int size) const;
    /// Pixels below the baseline (positive).
    float descent(int size) const;
    /// Distance between baselines of consecutive lines (ascent + descent).
    float line_height(int size) const;
    /// Width of the widest line (text may hold '\n') and the height of all lines, no wrapping.
    glm::vec2 measure(std::string_view utf8, int size) const;
    /// Full layout: wrapping, alignment, one entry per glyph.
    TextLayout layout(std::string_view utf8, const TextLayoutOptions& options) const;
    /// The same into `out`, reusing its arrays (for layouts kept and redone, as labels do).
    void layout(std::string_view utf8, const TextLayoutOptions& options, TextLayout& out) const;
    /// The narrowest wrap width, at most `max_width`, that keeps the number of lines the text
    /// takes at `max_width`: wrapped there its lines come out even, with no word left alone on
    /// the last one. Text that fits on one line gives its own width.
    float balanced_wrap_width(std::string_view utf8, int size, float max_width) const;

    /// Horizontal advance of one glyph including emboldening (not spacing).
    float advance(uint32_t glyph, int size) const;
    /// Rendered glyph (outline > 0: the stroked outline of that radius in pixels); nullptr for
    /// glyphs with nothing to draw, such as spaces.
    const GlyphSprite* sprite(uint32_t glyph, int size, int outline = 0) const;

    struct Face; // FreeType face and caches, shared by every variation of a font file
    Font(std::shared_ptr<Face> face, float embolden, int spacing)
        : _face(std::move(face)), _embolden(embolden), _spacing(spacing) {}

private:
    int strength_26_6(int size) const;
    std::shared_ptr<Face> _face;
    float _embolden = 0.0f;
    int _spacing = 0;
};

/// UTF-8 to codepoints; malformed bytes become U+FFFD.
std::vector<uint32_t> decode_utf8(std::string_view text);
/// The same into `out` (cleared first).
void decode_utf8(std::string_view text, std::vector<uint32_t>& out);

} // namespace kel
