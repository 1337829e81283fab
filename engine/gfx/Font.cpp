/*
 * Turns UTF-8 text into lines of positioned glyphs, and renders single glyphs on demand into
 * shared atlas pages. Layout decodes the text, maps codepoints to glyph indices and adds up
 * advances and kerning; it never renders, so sprites are made only when asked for. Fonts derived
 * by with_variation share one Face with its FreeType handle and caches, which is why cache keys
 * carry size, emboldening and outline. The handle also holds the current pixel size, so set_size
 * must come before each load.
 */
#include "engine/gfx/Font.h"

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "engine/core/Log.h"
#include "engine/platform/Os.h"

namespace kel {

// ---- UTF-8 ------------------------------------------------------------------------------

std::vector<uint32_t> decode_utf8(std::string_view s) {
    std::vector<uint32_t> out;
    decode_utf8(s, out);
    return out;
}

void decode_utf8(std::string_view s, std::vector<uint32_t>& out) {
    out.clear();
    // A codepoint takes at least one byte, so the byte count is an upper bound.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an invalid lead. For C3 A9 the length is 2 and the result (0x03 << 6) | 0x29 = 0xE9.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        bool ok = len > 0 && i + size_t(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2) ok = false;
            else cp = (cp << 6) | (cc & 0x3f);
        }
        // Only one byte is skipped, so decoding picks up again at the next possible lead byte. A
        // text cut off after E2 82 therefore gives two U+FFFD.
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += size_t(len);
    }
}

// ---- atlas ------------------------------------------------------------------------------

namespace {

// Initialised once on first use. A failure is kept as null too, so it is logged once and not
// retried.
FT_Library ft_library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            log_error("Font: FreeType failed to initialise");
            return FT_Library(nullptr);
        }
        return l;
    }();
    return lib;
}

// Shelf packer over pages of one size; glyphs of all fonts share it. A page is half as tall
// as it is wide: a whole visit of the menus or of the slice fills about 300 rows of it, and
// every page is held twice (its pixels here and its copy in GL).
class GlyphAtlas {
public:
    static constexpr int PAGE_W = 1024, PAGE_H = 512;
    static constexpr int PAD = 1;

    static GlyphAtlas& get() { static GlyphAtlas a; return a; }

    // Copies an 8-bit coverage bitmap in; false when it does not fit a page at all.
    bool insert(int w, int h, const uint8_t* rows, int pitch, GlyphSprite& out) {
        // Tested before the cursor moves, so a refused glyph leaves the atlas as it was.
        if (w + 2 * PAD > PAGE_W || h + 2 * PAD > PAGE_H) return false;
        if (_pages.empty()) new_page();
        // The shelf test comes first because a new shelf moves _y down, and the page test must see
        // that new height. With _x at 1000, a glyph 30 wide needs 1032 columns and starts a new
        // shelf.
        if (_x + w + 2 * PAD > PAGE_W) new_shelf();
        if (_y + h + 2 * PAD > PAGE_H) new_page();
        Texture& tex = *_pages.back();
        Image& img = tex.edit_image();
        int x0 = _x + PAD, y0 = _y + PAD;
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = rows + ptrdiff_t(y) * pitch;
            // Only alpha is written; the colour channels stay white from new_page.
            for (int x = 0; x < w; ++x) img.at(x0 + x, y0 + y)[3] = src[x];
        }
        tex.mark_dirty(x0, y0, w, h);
        out.page = _pages.back();
        out.size = {float(w), float(h)};
        out.uv0 = {float(x0) / PAGE_W, float(y0) / PAGE_H};
        out.uv1 = {float(x0 + w) / PAGE_W, float(y0 + h) / PAGE_H};
        _x += w + 2 * PAD;
        // The tallest glyph so far sets the shelf height, so the next shelf starts below all of
        // them.
        _shelf_h = std::max(_shelf_h, h + 2 * PAD);
        return true;
    }

private:
    void new_shelf() { _y += _shelf_h; _x = 0; _shelf_h = 0; }
    void new_page() {
        // White with zero alpha, so filtering at glyph edges never pulls in a dark fringe.
        _pages.push_back(Texture::create(Image(PAGE_W, PAGE_H, Color(1, 1, 1, 0)), {.linear = true}));
        _x = _y = _shelf_h = 0;
    }
    // Only the last page is filled; space left on earlier ones is not revisited. Sprites hold
    // their own reference to their page.
    std::vector<TextureRef> _pages;
    int _x = 0, _y = 0, _shelf_h = 0;
};

} // namespace

// ---- face -------------------------------------------------------------------------------

struct Font::Face {
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    int current_size = 0;
    int current_stroke = -1;
    float upem = 1000.0f;
    bool kerning = false;
    std::filesystem::path file;
    std::unordered_map<uint32_t, uint32_t> glyph_of;
    std::unordered_map<uint64_t, float> advances;
    // Keyed by the left glyph in the high 32 bits and the right one in the low, in font units, so
    // one entry serves every size.
    std::unordered_map<uint64_t, int> kern_unscaled;
    std::unordered_map<uint64_t, std::unique_ptr<GlyphSprite>> sprites; // null entry: nothing to draw
    // In front of `sprites`, which never forgets an entry: every glyph of every text is looked
    // up again each frame the canvas is rebuilt, and a hit here skips the map's probe.
    struct RecentSprite {
        // All ones cannot equal a real key: its size bits would read 4095, far above
        // MAX_FONT_SIZE.
        uint64_t key = ~uint64_t(0);
        const GlyphSprite* sprite = nullptr;
    };
    std::array<RecentSprite, 512> recent{};
    // Shifting by 55 keeps the top 9 bits, giving 0..511 for the 512 entries. The shift and the
    // array size must change together.
    static size_t recent_slot(uint64_t k) { return size_t((k * 0x9e3779b97f4a7c15ull) >> 55); }

    // Either handle can still be null when open_face gave up partway.
    ~Face() {
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
    }

    void set_size(int size) {
        if (size != current_size) {
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
            current_size = size;
        }
    }

    // Characters the font lacks give index 0, FreeType's missing glyph, and that answer is cached
    // as well.
    uint32_t glyph_index(uint32_t cp) {
        auto it = glyph_of.find(cp);
        if (it != glyph_of.end()) return it->second;
        uint32_t g = FT_Get_Char_Index(face, cp);
        glyph_of.emplace(cp, g);
        return g;
    }

    // Loads the outline at the current size, emboldened; false when FreeType refuses.
    bool load(uint32_t glyph, int strength) {
        // Embedded bitmaps are refused because emboldening and stroking both need an outline.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
        if (strength != 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&face->glyph->outline, strength);
        return true;
    }
};

namespace {

// Packs 24 bits of glyph, 12 of size, 8 of outline and 20 of strength, without overlap. Strength
// stays within -4096..4096 for allowed sizes, so masking a negative value still leaves it
// distinct: -4 becomes 0xffffc.
uint64_t key(uint32_t glyph, int size, int strength, int outline) {
    return uint64_t(glyph & 0xffffff) | (uint64_t(size & 0xfff) << 24) | (uint64_t(outline & 0xff) << 36) |
           (uint64_t(strength & 0xfffff) << 44);
}

std::shared_ptr<Font::Face> open_face(const std::filesystem::path& file) {
    FT_Library lib = ft_library();
    if (!lib) return nullptr;
    auto f = std::make_shared<Font::Face>();
    if (FT_New_Face(lib, file.string().c_str(), 0, &f->face) != 0) {
        // Keeps the destructor from closing a face that was never opened.
        f->face = nullptr;
        log_error(format("Font: cannot read %s", file.string().c_str()));
        return nullptr;
    }
    if (!FT_IS_SCALABLE(f->face)) {
        log_error(format("Font: %s is not a scalable font", file.string().c_str()));
        return nullptr;
    }
    FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
    // A face that reports no em size gets 1000, since the metrics divide by this value.
    f->upem = float(f->face->units_per_EM ? f->face->units_per_EM : 1000);
    f->kerning = FT_HAS_KERNING(f->face);
    f->file = file;
    FT_Stroker_New(lib, &f->stroker);
    return f;
}

} // namespace

// ---- font -------------------------------------------------------------------------------

std::filesystem::path Font::find_default_font_file() { return Os::default_font_file(); }

FontRef Font::default_font() {
    static FontRef font = [] {
        std::filesystem::path file = find_default_font_file();
        if (file.empty()) {
            log_error("Font: no default font found (install fonts-dejavu-core); text will not be drawn");
            return std::make_shared<Font>(nullptr, 0.0f, 0);
        }
        return load_file(file);
    }();
    return font;
}

// The returned pointer is never null: a file that fails to open gives a Font without a face, which
// valid() reports.
FontRef Font::load_file(const std::filesystem::path& file) {
    return std::make_shared<Font>(open_face(file), 0.0f, 0);
}

// The arguments replace this font's embolden and spacing; they are not added to them.
FontRef Font::with_variation(float embolden, int spacing) const {
    return std::make_shared<Font>(_face, embolden, spacing);
}

// At embolden 0.9 and size 20 this gives 72 units, or 1.125 pixels.
int Font::strength_26_6(int size) const {
    // embolden x size / 16 pixels, in FreeType's 1/64 pixel units (negative thins the glyphs).
    return int(std::lround(std::clamp(_embolden, -2.0f, 2.0f) * float(size) * 4.0f));
}

float Font::ascent(int size) const {
    // Without a face, ascent and descent share the size 80 to 20, so layouts keep a usable line
    // height.
    if (!_face) return std::round(size * 0.8f);
    return std::round(float(_face->face->ascender) * float(size) / _face->upem);
}

float Font::descent(int size) const {
    if (!_face) return std::round(size * 0.2f);
    // FreeType's descender is negative below the baseline, hence the sign change.
    return std::round(float(-_face->face->descender) * float(size) / _face->upem);
}

float Font::line_height(int size) const { return ascent(size) + descent(size); }

float Font::advance(uint32_t glyph, int size) const {
    if (!_face || size <= 0 || size > MAX_FONT_SIZE) return 0.0f;
    int strength = strength_26_6(size);
    uint64_t k = key(glyph, size, strength, 0);
    auto it = _face->advances.find(k);
    if (it != _face->advances.end()) return it->second;
    _face->set_size(size);
    float adv = 0.0f;
    // Emboldening the outline does not widen the slot's advance, so the strength is added here. An
    // advance of 640 with strength 72 gives 712 / 64 = 11.125 pixels. A glyph that fails to load
    // is cached as 0.
    if (_face->load(glyph, strength)) adv = float(_face->face->glyph->advance.x + strength) / 64.0f;
    _face->advances.emplace(k, adv);
    return adv;
}

const GlyphSprite* Font::sprite(uint32_t glyph, int size, int outline) const {
    if (!_face || size <= 0 || size > MAX_FONT_SIZE) return nullptr;
    // The key has only 8 bits for the outline.
    outline = std::clamp(outline, 0, 255);
    int strength = strength_26_6(size);
    uint64_t k = key(glyph, size, strength, outline);
    Face::RecentSprite& recent = _face->recent[Face::recent_slot(k)];
    // A hit may carry nullptr, which means the glyph is known to have nothing to draw.
    if (recent.key == k) return recent.sprite;
    auto it = _face->sprites.find(k);
    if (it != _face->sprites.end()) {
        recent = {k, it->second.get()};
        return it->second.get();
    }

    std::unique_ptr<GlyphSprite> result;
    Face& f = *_face;
    f.set_size(size);
    if (f.load(glyph, strength)) {
        FT_Glyph g = nullptr;
        if (FT_Get_Glyph(f.face->glyph, &g) == 0) {
            bool ok = true;
            if (outline > 0 && g->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Stroker_Set(f.stroker, outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
                // The 0 picks the outside border and the 1 frees the glyph being replaced. The
                // bitmap conversion below replaces g the same way, so FT_Done_Glyph frees
                // whichever glyph g holds at the end.
                ok = FT_Glyph_StrokeBorder(&g, f.stroker, 0, 1) == 0;
            }
            if (ok && FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
                const FT_Bitmap& bm = bg->bitmap;
                if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    auto s = std::make_unique<GlyphSprite>();
                    if (GlyphAtlas::get().insert(int(bm.width), int(bm.rows), bm.buffer, bm.pitch, *s)) {
                        // FreeType measures top upwards from the baseline, while offsets run
                        // downwards: a top of 14 becomes -14.
                        s->offset = {float(bg->left), float(-bg->top)};
                        result = std::move(s);
                    }
                }
            }
            FT_Done_Glyph(g);
        }
    }
    // Taken before the move empties result. The pointer stays valid because the map owns the
    // sprite on the heap and entries are not removed.
    const GlyphSprite* ptr = result.get();
    _face->sprites.emplace(k, std::move(result));
    recent = {k, ptr};
    return ptr;
}

glm::vec2 Font::measure(std::string_view utf8, int size) const {
    TextLayoutOptions o;
    o.size = size;
    thread_local TextLayout scratch;
    layout(utf8, o, scratch);
    return scratch.size;
}

float Font::balanced_wrap_width(std::string_view utf8, int size, float max_width) const {
    thread_local TextLayout scratch;
    TextLayoutOptions o;
    o.size = size;
    o.max_width = max_width;
    layout(utf8, o, scratch);
    const size_t lines = scratch.lines.size();
    // A single line needs no search. Without a wrap width, only newlines made the lines, so the
    // widest one is the answer.
    if (lines <= 1 || !(max_width > 0.0f)) return std::min(scratch.size.x, max_width > 0.0f ? max_width : scratch.size.x);
    // Fewer pixels never give fewer lines, so the narrowest width with the same count is
    // found by halving; a pixel is as close as it needs to be.
    float lo = max_width / float(lines), hi = max_width;
    // hi is always a width already laid out without exceeding the line count. Three lines at 300
    // search between 100 and 300 and need eight halvings.
    while (hi - lo > 1.0f) {
        const float mid = 0.5f * (lo + hi);
        o.max_width = mid;
        layout(utf8, o, scratch);
        if (scratch.lines.size() > lines) lo = mid;
        else hi = mid;
    }
    // Rounded up, because rounding down could land below the width that was tested.
    return std::ceil(hi);
}

TextLayout Font::layout(std::string_view utf8, const TextLayoutOptions& opt) const {
    TextLayout out;
    layout(utf8, opt, out);
    return out;
}

// Works in two passes: the first splits the text into lines with x positions from 0, the second
// applies alignment and baselines once the widest line is known.
void Font::layout(std::string_view utf8, const TextLayoutOptions& opt, TextLayout& out) const {
    out.glyphs.clear();
    out.lines.clear();
    const int size = std::clamp(opt.size, 1, MAX_FONT_SIZE);
    out.font_size = size;
    // Codepoints of the text, kept between calls: labels whose text changes every frame
    // (counters, forecasts) lay out again without touching the heap.
    thread_local std::vector<uint32_t> cps;
    decode_utf8(utf8, cps);
    out.char_count = int(cps.size());
    const float lh = line_height(size);
    const float asc = ascent(size);
    const float kscale = _face ? float(size) / _face->upem : 0.0f;

    size_t line_start_glyph = 0;
    float pen = 0.0f;
    uint32_t prev = 0;
    bool has_prev = false;
    // The last space on the line: where to break, and the glyph count before it.
    long break_char = -1;
    size_t break_glyphs = 0;

    // Closes the line at glyph_end and discards glyphs after it, which is how a partly placed word
    // is taken back before being laid out again. It also resets the pen, kerning and break state
    // for the next line.
    auto finish_line = [&](size_t glyph_end) {
        TextLine line;
        line.first_glyph = int(line_start_glyph);
        line.glyph_count = int(glyph_end - line_start_glyph);
        float w = 0.0f;
        for (size_t g = line_start_glyph; g < glyph_end; ++g) {
            int ci = out.glyphs[g].char_index;
            // Trailing spaces add no width; inner ones still count through the position of the
            // glyph after them.
            if (cps[size_t(ci)] == ' ') continue;
            w = std::max(w, out.glyphs[g].pen.x + advance(out.glyphs[g].glyph, size));
        }
        line.width = w;
        out.lines.push_back(line);
        out.glyphs.resize(glyph_end);
        line_start_glyph = glyph_end;
        pen = 0.0f;
        has_prev = false;
        break_char = -1;
    };

    for (size_t i = 0; i < cps.size(); ++i) {
        uint32_t cp = cps[i];
        if (cp == '\n') { finish_line(out.glyphs.size()); continue; }
        // Skipped characters still count in char_count and char_index, as newlines do.
        if (cp == '\r') continue;
        uint32_t g = _face ? _face->glyph_index(cp) : 0;
        float adv = advance(g, size);
        float x = pen;
        if (has_prev && _face && _face->kerning) {
            uint64_t kk = (uint64_t(prev) << 32) | g;
            auto it = _face->kern_unscaled.find(kk);
            int ku;
            if (it != _face->kern_unscaled.end()) {
                ku = it->second;
            } else {
                FT_Vector kv{0, 0};
                FT_Get_Kerning(_face->face, prev, g, FT_KERNING_UNSCALED, &kv);
                ku = int(kv.x);
                _face->kern_unscaled.emplace(kk, ku);
            }
            // Font units are scaled, then rounded to whole pixels: -150 units at size 20 with an
            // em of 1000 move the glyph by -3.
            x += std::round(float(ku) * kscale);
        }
        bool line_has_glyphs = out.glyphs.size() > line_start_glyph;
        // A line must hold a glyph before it can wrap, so a width narrower than one glyph still
        // moves forward. Spaces never trigger a wrap.
        if (opt.max_width > 0.0f && cp != ' ' && line_has_glyphs && x + adv > opt.max_width) {
            // A space at the very start of a line is no use as a break, as it would close an empty
            // line.
            if (break_char >= 0 && break_glyphs > 0) {
                // Break at the last space: it is dropped and the word after it starts over.
                size_t resume = size_t(break_char) + 1;
                finish_line(line_start_glyph + break_glyphs);
                // The loop's ++i then lands on resume. With 10 pixel glyphs and a width of 50,
                // "abc def" overflows at e; the line is cut to abc, and i = 3 makes the next pass
                // start at d.
                i = resume - 1;
                continue;
            }
            finish_line(out.glyphs.size());
            // x was computed from the old line's pen and kerning, so the glyph that did not fit is
            // put back at the left edge.
            x = 0.0f;
        }
        if (cp == ' ') {
            break_char = long(i);
            // Counted before the space is pushed, so breaking here leaves it out.
            break_glyphs = out.glyphs.size() - line_start_glyph;
        }
        out.glyphs.push_back({g, int(i), {x, 0.0f}});
        // Spacing follows the advance, so it affects neither the fit test for this glyph nor the
        // width of a line ending in it.
        pen = x + adv + float(_spacing);
        prev = g;
        has_prev = true;
    }
    // Runs for empty text too, so there is always at least one line, and a final newline adds an
    // empty one.
    finish_line(out.glyphs.size());

    float widest = 0.0f;
    for (const auto& l : out.lines) widest = std::max(widest, l.width);
    float box = opt.max_width > 0.0f ? opt.max_width : widest;
    for (size_t li = 0; li < out.lines.size(); ++li) {
        TextLine& l = out.lines[li];
        l.baseline = asc + float(li) * (lh + opt.line_spacing);
        float shift = 0.0f;
        // Rounded down to whole pixels: a 45 pixel line in a box of 100 shifts by 27.
        if (opt.align == TextAlign::CENTER) shift = std::floor((box - l.width) * 0.5f);
        else if (opt.align == TextAlign::RIGHT) shift = box - l.width;
        for (int g = 0; g < l.glyph_count; ++g) {
            LaidGlyph& lg = out.glyphs[size_t(l.first_glyph + g)];
            lg.pen.x += shift;
            lg.pen.y = l.baseline;
        }
    }
    size_t n = out.lines.size();
    // The width is that of the widest line even when wrapping. Three lines of 20 with spacing 4
    // are 68 high.
    out.size = {widest, n ? float(n) * lh + float(n - 1) * opt.line_spacing : 0.0f};
}

} // namespace kel
