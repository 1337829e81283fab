// OpenGL 3.3 core / OpenGL ES 3.0 implementation of RenderDevice.
//
// One VAO with one streaming vertex and index buffer: each frame the canvas's vertices and
// indices are uploaded whole, then every draw command is one glDrawElements over its index
// range. State changes (program, textures, blend, scissor) are made only when they differ
// from the previous command. Programs compile on first use (or in prepare); GL objects of
// textures and programs freed on the CPU side are deleted at the start of the next frame.
// A material marked for caching (a slow full-window backdrop) draws into a window-sized
// texture instead, one strip of rows per frame, while the last whole picture is copied to the
// screen; the two swap when the strips are all drawn, so the screen never shows strips of
// different ages side by side.
// A fence closes every frame; a new frame first waits for the one two frames back, because
// without a display (or without vsync) nothing else stops the CPU from queueing dozens of
// frames the rasteriser has not drawn yet, each holding its own copy of the vertex data.

#include "engine/platform/Gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/gfx/GLParams.h"
#include "engine/gfx/GpuRelease.h"
#include "engine/gfx/RenderDevice.h"

namespace kel {

namespace {

struct ProgramState {
    GLint loc_texture = -1, loc_time = -1, loc_size = -1, loc_viewport = -1;
    std::vector<GLint> locs;          // per parameter
    std::vector<int> units;           // texture unit per sampler parameter (0 otherwise)
    std::vector<ParamValue> current;  // what the GL program holds now
    glm::vec2 size{-1.0f};
    glm::vec2 viewport{-1.0f};
    float time = -1.0f;
};

std::string info_log(GLuint obj, bool program) {
    GLint len = 0;
    if (program) glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &len);
    else glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &len);
    std::string log(size_t(std::max(len, 1)), '\0');
    if (program) glGetProgramInfoLog(obj, len, nullptr, log.data());
    else glGetShaderInfoLog(obj, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n' || log.back() == ' ')) log.pop_back();
    return log;
}

class GLDevice final : public RenderDevice {
public:
    GLDevice(glm::ivec2 size, bool gles, std::string desc)
        : RenderDevice(size), _gles(gles), _desc(std::move(desc)), _serial(gpu_detail::next_device_serial()) {
        gpu_detail::set_live_device(_serial);
        glGenVertexArrays(1, &_vao);
        glGenBuffers(1, &_vbo);
        glGenBuffers(1, &_ebo);
        glBindVertexArray(_vao);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);
        const GLsizei stride = sizeof(CanvasVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, local)));
        glBindVertexArray(0);

        _white = make_solid(0xffffffffu);
        _black = make_solid(0xff000000u);
        _builtin = ShaderProgram::from_source("built-in canvas shader", Shaders::builtin_fragment_source());
        prepare(*_builtin);
        _copy = ShaderProgram::from_source("built-in cache copy",
                                           "void main() { FRAG_COLOR = texelFetch(TEXTURE, ivec2(gl_FragCoord.xy), 0); }\n");
        prepare(*_copy);
    }

    ~GLDevice() override {
        for (GLsync& f : _fences) wait_for_frame(f);
        drain_releases();
        for (auto& [id, cache] : _caches) delete_cache(cache);
        for (auto& [id, st] : _programs) glDeleteProgram(id);
        glDeleteTextures(1, &_white);
        glDeleteTextures(1, &_black);
        glDeleteBuffers(1, &_vbo);
        glDeleteBuffers(1, &_ebo);
        glDeleteVertexArrays(1, &_vao);
        if (gpu_detail::live_device() == _serial) gpu_detail::set_live_device(0);
    }

    bool is_null() const override { return false; }
    std::string description() const override { return _desc; }

    void begin_frame(Color clear) override {
        _stats = {};
        wait_for_frame(_fences[_fence_next]);
        drain_releases();
        ++_frame_no;
        glViewport(0, 0, _drawable.x, _drawable.y);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(clear.r, clear.g, clear.b, clear.a);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void draw(const Canvas& canvas) override {
        const auto& verts = canvas.vertices();
        const auto& idx = canvas.indices();
        if (verts.empty() || idx.empty()) return;
        glm::vec2 viewport = canvas.viewport_size();
        if (viewport.x <= 0 || viewport.y <= 0) viewport = glm::vec2(_drawable);
        const glm::vec2 to_px = glm::vec2(_drawable) / viewport;
        const float time = float(shader_time());

        glViewport(0, 0, _drawable.x, _drawable.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBindVertexArray(_vao);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(CanvasVertex)), verts.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STREAM_DRAW);
        _stats.vertices += verts.size();

        GLint screen_fbo = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen_fbo);
        GLuint cur_prog = 0;
        int cur_blend = -1;
        bool scissor_on = false;
        Rect2 cur_scissor{-1, -1, -1, -1};
        GLuint bound0 = 0;
        glActiveTexture(GL_TEXTURE0);

        canvas.layers_in_order(_order);
        for (const CanvasLayer* layer : _order) {
            for (const DrawCommand& c : layer->commands) {
                if (!c.index_count) continue;
                const ShaderProgram* prog = (c.material && c.material->program()) ? c.material->program().get() : _builtin.get();
                if (!prepare(*prog)) { ++_stats.skipped; continue; }
                GLuint pid = prog->gpu.id;
                ProgramState& st = _programs[pid];
                if (pid != cur_prog) { glUseProgram(pid); cur_prog = pid; }
                if (st.viewport != viewport) { glUniform2f(st.loc_viewport, viewport.x, viewport.y); st.viewport = viewport; }
                if (st.time != time) { if (st.loc_time >= 0) glUniform1f(st.loc_time, time); st.time = time; }
                if (c.material) {
                    if (st.size != c.size) { if (st.loc_size >= 0) glUniform2f(st.loc_size, c.size.x, c.size.y); st.size = c.size; }
                    apply_params(*prog, st, *c.material);
                    // Sampler parameters take units 1..n, so unit 0 must be re-bound after them.
                    bound0 = 0;
                }
                GLuint tex = texture_id(c.texture);
                if (tex != bound0) {
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, tex);
                    bound0 = tex;
                }
                if (int(c.blend) != cur_blend) { set_blend(c.blend); cur_blend = int(c.blend); }
                if (c.clipped != scissor_on) {
                    if (c.clipped) glEnable(GL_SCISSOR_TEST); else glDisable(GL_SCISSOR_TEST);
                    scissor_on = c.clipped;
                }
                if (c.clipped && !(c.clip == cur_scissor)) {
                    glm::vec2 lo = glm::floor(c.clip.position * to_px), hi = glm::ceil(c.clip.end() * to_px);
                    glm::vec2 sz = glm::max(hi - lo, glm::vec2(0.0f));
                    glScissor(GLint(lo.x), GLint(float(_drawable.y) - hi.y), GLsizei(sz.x), GLsizei(sz.y));
                    cur_scissor = c.clip;
                }
                const void* first = reinterpret_cast<void*>(uintptr_t(c.first_index) * sizeof(uint32_t));
                if (DrawCache* cache = cache_for(c, canvas)) {
                    draw_cached(*cache, c, first, GLuint(screen_fbo), viewport);
                    cur_prog = _copy->gpu.id;
                    bound0 = cache->tex[cache->shown];
                    cur_blend = int(BlendMode::PREMULTIPLIED);
                    scissor_on = false;
                    cur_scissor = Rect2{-1, -1, -1, -1};
                    continue;
                }
                glDrawElements(GL_TRIANGLES, GLsizei(c.index_count), GL_UNSIGNED_INT, first);
                ++_stats.draw_calls;
                _stats.triangles += c.index_count / 3;
            }
        }
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
        glUseProgram(0);
    }

    void end_frame() override {
        for (auto it = _caches.begin(); it != _caches.end();) {
            if (it->second.frame + 2 < _frame_no) {
                delete_cache(it->second);
                it = _caches.erase(it);
            } else {
                ++it;
            }
        }
        _fences[_fence_next] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        _fence_next = (_fence_next + 1) % FRAMES_AHEAD;
        glFlush();
    }

    void finish() override {
        glFinish();
        for (GLsync& f : _fences) wait_for_frame(f);
    }

    bool prepare(const ShaderProgram& p) override {
        if (p.gpu.id && p.gpu.device == _serial) return true;
        if (!p.has_source() || p.status() == ShaderProgram::Status::FAILED) return false;

        std::string err;
        GLuint vs = compile(GL_VERTEX_SHADER, p.prepared_vertex(_gles), err);
        if (!vs) {
            std::string file = p.vertex_source().empty() ? "the built-in vertex stage"
                                                         : p.name() + ".vert";
            fail(p, format("Shader: %s failed to compile (%s): %s", p.fragment_file().c_str(), file.c_str(), err.c_str()));
            return false;
        }
        GLuint fs = compile(GL_FRAGMENT_SHADER, p.prepared_fragment(_gles), err);
        if (!fs) {
            glDeleteShader(vs);
            fail(p, format("Shader: %s failed to compile: %s", p.fragment_file().c_str(), err.c_str()));
            return false;
        }
        GLuint prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        glLinkProgram(prog);
        glDetachShader(prog, vs);
        glDetachShader(prog, fs);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(prog, GL_LINK_STATUS, &ok);
        if (!ok) {
            std::string log = info_log(prog, true);
            glDeleteProgram(prog);
            fail(p, format("Shader: %s failed to link: %s", p.fragment_file().c_str(), log.c_str()));
            return false;
        }

        ProgramState st;
        st.loc_texture = glGetUniformLocation(prog, "TEXTURE");
        st.loc_time = glGetUniformLocation(prog, "TIME");
        st.loc_size = glGetUniformLocation(prog, "SIZE");
        st.loc_viewport = glGetUniformLocation(prog, "VIEWPORT_SIZE");
        glUseProgram(prog);
        if (st.loc_texture >= 0) glUniform1i(st.loc_texture, 0);
        if (st.loc_size >= 0) glUniform2f(st.loc_size, 0.0f, 0.0f);
        st.size = {0.0f, 0.0f};
        int unit = 1;
        const auto& params = p.params();
        st.locs.resize(params.size());
        st.units.resize(params.size(), 0);
        st.current.resize(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            st.locs[i] = glGetUniformLocation(prog, params[i].name.c_str());
            if (params[i].type == ParamType::SAMPLER2D) {
                st.units[i] = unit;
                if (st.locs[i] >= 0) glUniform1i(st.locs[i], unit);
                ++unit;
            } else {
                // The shader's own default, applied once here; materials change it per draw.
                gl_upload_param(st.locs[i], params[i].type, params[i].default_value);
                st.current[i] = params[i].default_value;
            }
        }
        glUseProgram(0);
        _programs[prog] = std::move(st);
        p.gpu = {prog, _serial};
        p.mark_ready();
        return true;
    }

    uint32_t texture_handle(const Texture* t, bool black_when_none) override {
        return t ? texture_id(t) : (black_when_none ? _black : _white);
    }

    Image read_pixels() override {
        if (_drawable.x <= 0 || _drawable.y <= 0) return {};
        Image img(_drawable.x, _drawable.y);
        // Only the read's own error counts: one left over from the frame's drawing (WebGL
        // reports more of them than desktop GL) must not cost the picture.
        while (glGetError() != GL_NO_ERROR) {
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, _drawable.x, _drawable.y, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
        if (glGetError() != GL_NO_ERROR) return {};
        // GL rows run bottom-up; images top-down. A screenshot is what is seen: opaque.
        const size_t row = size_t(_drawable.x) * 4;
        std::vector<uint8_t> tmp(row);
        for (int y = 0; y < _drawable.y / 2; ++y) {
            uint8_t* a = img.pixels.data() + size_t(y) * row;
            uint8_t* b = img.pixels.data() + size_t(_drawable.y - 1 - y) * row;
            std::memcpy(tmp.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, tmp.data(), row);
        }
        for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
        return img;
    }

private:
    static GLuint compile(GLenum kind, const std::string& src, std::string& err) {
        GLuint s = glCreateShader(kind);
        const char* text = src.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            err = info_log(s, false);
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    static void fail(const ShaderProgram& p, std::string message) {
        log_error(message);
        p.mark_failed(std::move(message));
    }

    void apply_params(const ShaderProgram& p, ProgramState& st, const ShaderMaterial& m) {
        const auto& params = p.params();
        const auto& values = m.values();
        const auto& set = m.set_flags();
        for (size_t i = 0; i < params.size(); ++i) {
            const bool has = i < set.size() && set[i];
            if (params[i].type == ParamType::SAMPLER2D) {
                const Texture* t = has ? values[i].texture.get() : nullptr;
                GLuint id = t ? texture_id(t) : (params[i].black_texture ? _black : _white);
                glActiveTexture(GLenum(GL_TEXTURE0 + st.units[i]));
                glBindTexture(GL_TEXTURE_2D, id);
                continue;
            }
            const ParamValue& v = has ? values[i] : params[i].default_value;
            if (!(v == st.current[i])) {
                gl_upload_param(st.locs[i], params[i].type, v);
                st.current[i] = v;
            }
        }
        glActiveTexture(GL_TEXTURE0);
    }

    GLuint make_solid(uint32_t rgba) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return id;
    }

    // The GL texture for t, created or refreshed from its CPU pixels when needed.
    GLuint texture_id(const Texture* t) {
        if (!t || t->width() <= 0 || t->height() <= 0) return _white;
        const bool fresh = !(t->gpu.id && t->gpu.device == _serial);
        if (!fresh && t->gpu_version == t->version()) return t->gpu.id;
        const Image& img = t->image();
        glActiveTexture(GL_TEXTURE0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (fresh) {
            GLuint id = 0;
            glGenTextures(1, &id);
            glBindTexture(GL_TEXTURE_2D, id);
            const TextureOptions& o = t->options();
            GLint mag = o.linear ? GL_LINEAR : GL_NEAREST;
            GLint min = o.mipmaps ? (o.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
            GLint wrap = o.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
            t->gpu = {id, _serial};
        } else {
            glBindTexture(GL_TEXTURE_2D, t->gpu.id);
            Texture::DirtyRegion d = t->dirty_region();
            if (d.empty()) d = {0, 0, img.width, img.height};
            d.x0 = std::clamp(d.x0, 0, img.width); d.x1 = std::clamp(d.x1, 0, img.width);
            d.y0 = std::clamp(d.y0, 0, img.height); d.y1 = std::clamp(d.y1, 0, img.height);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, img.width);
            glTexSubImage2D(GL_TEXTURE_2D, 0, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0, GL_RGBA, GL_UNSIGNED_BYTE,
                            img.at(d.x0, d.y0));
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        if (t->options().mipmaps) upload_mipmaps(img);
        t->gpu_version = t->version();
        t->clear_dirty();
        return t->gpu.id;
    }

    // The smaller levels of the bound texture, filtered on the CPU: software rasterisers
    // make glGenerateMipmap a draw whose shaders are compiled on first use (over 100 ms
    // on llvmpipe at start-up) for what is a few kilobytes of box filtering.
    static void upload_mipmaps(const Image& base) {
        Image level = base.half_size();
        for (GLint lod = 1;; ++lod) {
            glTexImage2D(GL_TEXTURE_2D, lod, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.pixels.data());
            if (level.width == 1 && level.height == 1) break;
            level = level.half_size();
        }
    }

    static void set_blend(BlendMode b) {
        switch (b) {
        case BlendMode::NORMAL:
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::ADD: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); break;
        case BlendMode::MULTIPLY: glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE); break;
        case BlendMode::PREMULTIPLIED:
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        }
        glBlendEquation(GL_FUNC_ADD);
    }

    // ---- cached materials ----
    struct DrawCache {
        GLuint fbo[2] = {}, tex[2] = {}; // the picture shown, and the one being drawn strip by strip
        int shown = 0;                   // which of the two is on screen
        glm::ivec2 size{0};
        bool filled = false;             // the shown picture is whole and current
        int next_band = 0;
        uint32_t color = 0;              // tint of the last draw
        uint32_t index_count = 0;        // the last draw's shape: where the picture is kept
        glm::vec2 corner{0.0f};
        std::vector<ParamValue> values;  // parameters of the last draw
        uint64_t frame = 0;              // last frame it was used
    };

    // A parameter jumped (a new stage's colours, not a slow drift): the kept picture is stale.
    static bool jumped(const std::vector<ParamValue>& was, const std::vector<ParamValue>& now) {
        if (was.size() != now.size()) return true;
        for (size_t i = 0; i < now.size(); ++i) {
            if (was[i].count != now[i].count || was[i].texture != now[i].texture) return true;
            for (int k = 0; k < now[i].count; ++k)
                if (std::fabs(was[i].v[k] - now[i].v[k]) > 0.2f) return true;
        }
        return false;
    }

    // The cache this command draws through, made or reset as needed; nullptr to draw directly.
    DrawCache* cache_for(const DrawCommand& c, const Canvas& canvas) {
        const ShaderMaterial* m = c.material;
        if (!m || m->cache_bands() <= 0 || !_draw_caches) return nullptr;
        if (c.blend != BlendMode::NORMAL || c.clipped || !_copy->gpu.id) return nullptr;
        if (_drawable.x <= 0 || _drawable.y <= 0) return nullptr;
        DrawCache& d = _caches[m->cache_id()];
        d.frame = _frame_no;
        if (d.size != _drawable) {
            delete_cache(d);
            bool complete = true;
            for (int i = 0; i < 2; ++i) {
                glGenTextures(1, &d.tex[i]);
                glBindTexture(GL_TEXTURE_2D, d.tex[i]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _drawable.x, _drawable.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                glGenFramebuffers(1, &d.fbo[i]);
                glBindFramebuffer(GL_FRAMEBUFFER, d.fbo[i]);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.tex[i], 0);
                complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            if (!complete) {
                delete_cache(d);
                _caches.erase(m->cache_id());
                return nullptr;
            }
            d.size = _drawable;
            d.filled = false;
        }
        const CanvasVertex& first = canvas.vertices()[canvas.indices()[c.first_index]];
        // A new shape (the rect cut around a covered part, or whole again) leaves part of the
        // kept picture unrefreshed.
        if (first.color != d.color || c.index_count != d.index_count || first.pos != d.corner ||
            jumped(d.values, m->values()))
            d.filled = false;
        d.color = first.color;
        d.index_count = c.index_count;
        d.corner = first.pos;
        d.values = m->values();
        return &d;
    }

    // Draws one strip of the command into the picture being made (all of the shown one when
    // the cache is not filled), then the shown picture onto the screen through the command's
    // own triangles. Strips drawn frames apart never meet on screen: the picture being made is
    // shown only once its last strip is in. The program, parameters and textures of the
    // command are bound already.
    void draw_cached(DrawCache& d, const DrawCommand& c, const void* first, GLuint screen_fbo, glm::vec2 viewport) {
        int y0 = 0, y1 = d.size.y;
        int into = 1 - d.shown;
        bool last_strip = false;
        if (d.filled) {
            const int bands = c.material->cache_bands();
            y0 = d.size.y * d.next_band / bands;
            y1 = d.size.y * (d.next_band + 1) / bands;
            d.next_band = (d.next_band + 1) % bands;
            last_strip = d.next_band == 0;
        } else {
            d.filled = true;
            d.next_band = 0;
            into = d.shown;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, d.fbo[into]);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, y0, d.size.x, y1 - y0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(c.index_count), GL_UNSIGNED_INT, first);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, screen_fbo);
        if (last_strip) d.shown = into;

        // The cache holds premultiplied colour (drawn over transparent black), hence the blend.
        const GLuint copy = _copy->gpu.id;
        ProgramState& st = _programs[copy];
        glUseProgram(copy);
        if (st.viewport != viewport) {
            glUniform2f(st.loc_viewport, viewport.x, viewport.y);
            st.viewport = viewport;
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, d.tex[d.shown]);
        set_blend(BlendMode::PREMULTIPLIED);
        glDrawElements(GL_TRIANGLES, GLsizei(c.index_count), GL_UNSIGNED_INT, first);
        _stats.draw_calls += 2;
        _stats.triangles += c.index_count / 3;
    }

    static void delete_cache(DrawCache& d) {
        for (int i = 0; i < 2; ++i) {
            if (d.fbo[i]) glDeleteFramebuffers(1, &d.fbo[i]);
            if (d.tex[i]) glDeleteTextures(1, &d.tex[i]);
            d.fbo[i] = d.tex[i] = 0;
        }
        d.shown = 0;
        d.size = glm::ivec2(0);
    }

    // Blocks until the frame behind `fence` has been drawn, then forgets the fence.
    static void wait_for_frame(GLsync& fence) {
        if (!fence) return;
        glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, gl::longest_client_wait_ns());
        glDeleteSync(fence);
        fence = nullptr;
    }

    void drain_releases() {
        if (gpu_detail::live_device() != _serial) return;
        for (const auto& p : gpu_detail::take_pending()) {
            if (p.kind == GpuKind::TEXTURE) {
                glDeleteTextures(1, &p.id);
            } else {
                glDeleteProgram(p.id);
                _programs.erase(p.id);
            }
        }
    }

    bool _gles;
    std::string _desc;
    uint32_t _serial;
    GLuint _vao = 0, _vbo = 0, _ebo = 0;
    GLuint _white = 0, _black = 0;
    ShaderProgramRef _builtin;
    ShaderProgramRef _copy;  // copies a cache texture to the screen pixel for pixel
    std::unordered_map<GLuint, ProgramState> _programs;
    std::vector<const CanvasLayer*> _order; // reused every frame
    static constexpr int FRAMES_AHEAD = 2;  // frames the CPU may run ahead of the rasteriser
    GLsync _fences[FRAMES_AHEAD] = {};
    int _fence_next = 0;
    std::unordered_map<uint64_t, DrawCache> _caches;  // by the material's cache id
    uint64_t _frame_no = 0;
};

} // namespace

std::unique_ptr<RenderDevice> RenderDevice::create_gl(glm::ivec2 drawable_size) {
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        log_error("Render: no current OpenGL context (cannot create the GL device)");
        return nullptr;
    }
    const bool gles = !gl::is_desktop();
    const int ver = gl::version();
    if ((gles && ver < 30) || (!gles && ver < 33)) {
        log_error(format("Render: OpenGL %s is too old (need OpenGL 3.3 core or OpenGL ES 3.0)",
                         reinterpret_cast<const char*>(version)));
        return nullptr;
    }
    const char* renderer = gl::renderer_name();
    std::string desc = std::string(reinterpret_cast<const char*>(version)) + " / " +
                       (renderer ? renderer : RenderDevice::UNKNOWN_RENDERER);
    return std::make_unique<GLDevice>(drawable_size, gles, std::move(desc));
}

} // namespace kel
