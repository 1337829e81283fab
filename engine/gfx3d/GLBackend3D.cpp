// OpenGL 3.3 core / GLES 3.0 back end of the 3D renderer, and the null back end.
//
// Meshes get one VAO with an interleaved vertex buffer and an index buffer, re-uploaded when
// their version changes and deleted once the mesh is gone. Every draw is instanced: the
// frame's instances (single meshes included) go up once per frame into one stream buffer,
// and each draw points the instance attributes at its range. Programs are the Shader3D
// variants compiled by the shared RenderDevice; per program the frame's uniforms are sent once
// a frame, a material's values only when the material, its revision or the global parameters
// changed, the point lights only when the draw's set differs from the last one.
// Texture units: 0 post sources, 1 the shadow map, 2 the sky cube map, 3 the noise texture,
// 4.. material samplers.

#include "engine/platform/Gl.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <chrono>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/gfx/GLParams.h"
#include "engine/gfx/Noise.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx3d/Backend3D.h"
#include "engine/gfx3d/Frame3D.h"
#include "engine/gfx3d/GlobalShaderParams.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Mesh.h"
#include "engine/gfx3d/Renderer3D.h"

namespace kel {

namespace {

// Stands in when the device draws nothing: it accepts the same calls as the GL back end and makes
// no GL call. Pass times handed to execute() stay as the caller set them.
class NullBackend3D final : public Backend3D {
public:
    void execute(const Frame3D&, PassTimes3D*) override {}
    void prepare(const Material3D&, uint32_t) override {}
};

// One interleaved vertex as it lies in a mesh's vertex buffer. mesh_gpu() takes the attribute
// offsets from this struct with offsetof, so a new or retyped field needs its
// glVertexAttribPointer there changed to match: attribute 0 position, 1 normal, 2 uv, 3 colour.
struct GpuVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 color;
};

// Unit 0 has no name here because the post passes use it directly. Unit 1 does double duty: the
// composite pass reads the glow there after the world's passes have finished with the shadow map.
constexpr int UNIT_SHADOW = 1, UNIT_SKY = 2, UNIT_NOISE = 3, UNIT_MATERIAL = 4;

// The shaders' NOISE_TEXTURE: four seamless fractal noises, one per channel.
constexpr int NOISE4_SIZE = 256;

// Noise settings of channel c (0..3; freqs has four entries). Dividing by the image size makes the
// frequency a count across the picture: 4/256 per texel gives 4 periods over 256 texels, and the
// next channels double it to 8, 16 and 32. The seed differs per channel, 9173 for channel 0 and
// 17092 for channel 1, so the patterns do not line up. prepare_noise() asks for the same settings
// and thus fills the same cache entries.
NoiseParams noise4_channel(int c) {
    const float freqs[4] = {4.0f / NOISE4_SIZE, 8.0f / NOISE4_SIZE, 16.0f / NOISE4_SIZE, 32.0f / NOISE4_SIZE};
    NoiseParams p;
    p.seed = 9173u + uint32_t(c) * 7919u;
    p.frequency = freqs[c];
    p.size = NOISE4_SIZE;
    p.octaves = 4;
    return p;
}

// Packs four grey noise images into one RGBA texture, so a shader gets four noises from one
// lookup.
TextureRef make_noise4_texture() {
    constexpr int SIZE = NOISE4_SIZE;
    Image img(SIZE, SIZE);
    for (int c = 0; c < 4; ++c) {
        const Image& n = cached_noise_image(noise4_channel(c));
        // Both images hold four values per texel; the noise is taken from the first one. For texel
        // 10 and channel 2 this writes img.pixels[42] from n.pixels[40].
        for (size_t i = 0; i < size_t(SIZE) * SIZE; ++i) img.pixels[i * 4 + size_t(c)] = n.pixels[i * 4];
    }
    TextureOptions o;
    // Repeat lets shaders read past 0..1 without a seam, and the mip levels are needed by the
    // mipmap filter bind_noise() sets.
    o.repeat = true;
    o.mipmaps = true;
    return Texture::create(std::move(img), o);
}

// Uniform locations the renderer sets on its programs (-1 where a program has none).
struct EngineLocs {
    GLint view_projection = -1, camera_position = -1, camera_right = -1, camera_up = -1, time = -1;
    GLint sun_direction = -1, sun_color = -1, sun_energy = -1, ambient = -1, ground = -1;
    GLint light_count = -1, light_position = -1, light_color = -1;
    GLint shadow_map = -1, shadow_matrix = -1, shadow_params = -1;
    GLint fog_params = -1, fog_color = -1, fog_sun_color = -1, sky_cube = -1, tone = -1, balance = -1;
    GLint fill_direction = -1, fill_color = -1, rim_color = -1;
    GLint sky_inv_vp = -1, noise = -1;
    GLint source = -1, texel = -1, glow = -1, weight = -1, lod = -1, scene = -1, bloom = -1;

    // Looks the names up once, when the program is first met. GL answers -1 for a name that the
    // program lacks or that its compiler dropped as unused; the callers test for that, which lets
    // one set of locations serve world, sky and post programs alike.
    void find(GLuint p) {
        auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
        view_projection = u("VIEW_PROJECTION");
        camera_position = u("CAMERA_POSITION");
        camera_right = u("CAMERA_RIGHT");
        camera_up = u("CAMERA_UP");
        time = u("TIME");
        sun_direction = u("SUN_DIRECTION");
        sun_color = u("SUN_COLOR");
        sun_energy = u("SUN_ENERGY");
        ambient = u("AMBIENT_COLOR");
        ground = u("GROUND_COLOR");
        light_count = u("LIGHT_COUNT");
        light_position = u("LIGHT_POSITION");
        light_color = u("LIGHT_COLOR");
        shadow_map = u("SHADOW_MAP");
        shadow_matrix = u("SHADOW_MATRIX");
        shadow_params = u("SHADOW_PARAMS");
        fog_params = u("FOG_PARAMS");
        fog_color = u("FOG_COLOR");
        fog_sun_color = u("FOG_SUN_COLOR");
        sky_cube = u("SKY_CUBE");
        tone = u("TONE_PARAMS");
        balance = u("TONE_BALANCE");
        fill_direction = u("FILL_DIRECTION");
        fill_color = u("FILL_COLOR");
        rim_color = u("RIM_COLOR");
        sky_inv_vp = u("SKY_INV_VIEW_PROJECTION");
        noise = u("NOISE_TEXTURE");
        source = u("SOURCE");
        texel = u("TEXEL");
        glow = u("GLOW");
        weight = u("WEIGHT");
        lod = u("LOD");
        scene = u("SCENE");
        bloom = u("BLOOM");
    }
};

// What the back end remembers about one GL program. Uniform values live in the program object and
// outlast a switch to another program, so these fields record what was last sent and let the
// *_uniforms methods skip sending it again.
struct ProgramGL {
    EngineLocs loc;
    std::vector<GLint> param_locs;   // per program parameter
    std::vector<int> shader_index;   // program parameter -> Shader3D parameter (-1 none)
    std::vector<int> global_slot;    // program parameter -> global parameter slot (-1 none)
    std::vector<int> unit;           // texture unit of sampler parameters (0 otherwise)
    // Compared with _frame, which is raised before any drawing and so is at least 1; the 0 here
    // therefore means the frame's values were not sent yet.
    uint64_t frame = 0;              // frame whose uniforms it holds
    const Material3D* material = nullptr;
    uint64_t material_revision = 0, globals_revision = 0;
    int lights_key = -1;             // light set last sent (-1: none this frame)
    std::array<uint8_t, DrawCall3D::MAX_LIGHTS> lights{};
    int light_count = -1;
};

// GL copy of one mesh. The weak pointer lets the mesh die while its copy exists; sweep_meshes()
// then finds it expired and frees the buffers. version is the mesh version the buffers were filled
// from.
struct MeshGpu {
    std::weak_ptr<const Mesh> owner;
    GLuint vao = 0, vbo = 0, ebo = 0;
    uint64_t version = 0;
};

// A framebuffer with its colour texture and, if asked for, a depth renderbuffer. It holds bare GL
// names without a destructor: copying it copies the names only, and free_target() has to run once
// for the set, with the GL context current.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    glm::ivec2 size{0};
    GLenum format = 0;
};

class GLBackend3D final : public Backend3D {
public:
    explicit GLBackend3D(RenderDevice& dev) : _dev(dev) {
        _gles = !gl::is_desktop();
        _hdr_format = GL_R11F_G11F_B10F;
        // The world's HDR target: software GL packs and unpacks the three small floats texel by
        // texel at every write, blend and read, and half floats it does at once (a fifth off the
        // high tier's frame on llvmpipe); a GPU keeps the compact format.
        _target_format = Renderer3D::is_software_renderer(dev.description()) ? GL_RGBA16F : GL_R11F_G11F_B10F;
        // Desktop GL 3.3 can render into these float formats; OpenGL ES 3.0 needs the extension
        // for it. ensure_target() also clears this flag if a target turns out incomplete.
        _hdr_ok = !_gles || gl::has_extension("GL_EXT_color_buffer_float");
        // Core GL draws nothing without a vertex array bound. The full-screen triangles read no
        // attributes, so this one stays empty.
        glGenVertexArrays(1, &_empty_vao);
        glGenBuffers(1, &_instance_vbo);
        _noise = make_noise4_texture();
    }

    // Needs the GL context current. The programs in _programs are not deleted here: their names
    // come from the ShaderProgram objects the device prepares, and this class only keeps notes on
    // them.
    ~GLBackend3D() override {
        for (auto& [k, m] : _meshes) free_mesh(m);
        free_target(_hdr);
        free_target(_aa);
        for (Target& t : _bloom) free_target(t);
        if (_shadow_fbo) glDeleteFramebuffers(1, &_shadow_fbo);
        if (_shadow_tex) glDeleteTextures(1, &_shadow_tex);
        if (_still_fbo) glDeleteFramebuffers(1, &_still_fbo);
        if (_still_tex) glDeleteTextures(1, &_still_tex);
        if (_sky_fbo) glDeleteFramebuffers(1, &_sky_fbo);
        if (_sky_cube) glDeleteTextures(1, &_sky_cube);
        glDeleteBuffers(1, &_instance_vbo);
        glDeleteVertexArrays(1, &_empty_vao);
    }

    void prepare(const Material3D& m, uint32_t features) override {
        if (const ShaderProgramRef& p = m.shader()->variant(features)) program(*p);
    }

    // Draws one frame in a fixed order: instances go up first because each draw reads from that
    // buffer, then the shadow map and the sky cube that the world's shaders sample, then opaque
    // surfaces, the sky behind them, translucent surfaces over both, and the post passes last. At
    // the end the GL state is put back for the 2D drawing that follows on the window.
    void execute(const Frame3D& f, PassTimes3D* times) override {
        ++_frame;
        _current_program = 0; // the 2D device uses programs of its own between frames
        // Copies of meshes that are gone are looked for once in 120 frames, so they may hold GPU
        // memory that long.
        if (++_sweep >= 120) sweep_meshes();
        // Without float targets (some GLES) the world goes straight onto the window.
        const bool hdr = f.post && f.hdr && _hdr_ok;
        const bool post = f.post && (hdr || !f.hdr);
        if (times) {
            // Waits for work queued before this frame, so that it is not counted as part of the
            // shadow pass.
            glFinish();
            _lap = std::chrono::steady_clock::now();
        }
        upload_instances(f);
        // Clears and framebuffer blits obey the scissor box, and clears obey the depth and colour
        // masks too. A box or mask left over from earlier drawing would leave parts of the shadow
        // map or the targets uncleared.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        if (f.shadows) shadow_pass(f);
        lap(times ? &times->shadow : nullptr);
        if (f.sky) sky_pass(f);
        lap(times ? &times->sky : nullptr);

        // The world: into the HDR target, or straight onto the window.
        if (post) {
            ensure_target(_hdr, f.target, true, hdr ? _target_format : GL_RGBA8);
            glBindFramebuffer(GL_FRAMEBUFFER, _hdr.fbo);
            glViewport(0, 0, f.target.x, f.target.y);
            glClearColor(f.background.r, f.background.g, f.background.b, 1.0f);
            glClear(f.sky ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // the sky covers the rest
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, f.drawable.x, f.drawable.y);
            // Without a target of its own the picture is not converted by a later pass, so the
            // linear colour is brought to display values here, with a square root standing in for
            // the display curve: linear 0.25 clears to 0.5.
            glm::vec3 bg = glm::sqrt(f.background);
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        glEnable(GL_DEPTH_TEST);
        // Less-or-equal rather than less lets a fragment at the cleared depth of 1 still pass.
        glDepthFunc(GL_LEQUAL);
        draw_list(f, f.opaque_draws, false, hdr);
        lap(times ? &times->opaque : nullptr);
        // After the opaque draws, so the depth test rejects the pixels they cover before these are
        // shaded, and before the translucent draws, which blend over the sky.
        if (f.sky) background(f, hdr);
        lap(times ? &times->background : nullptr);
        draw_list(f, f.translucent_draws, true, hdr);
        lap(times ? &times->translucent : nullptr);
        // The translucent list leaves depth writes off and the last material's culling on. Both
        // are reset here, since a depth clear with writes off does nothing and culling could drop
        // the full-screen triangles.
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        if (post) post_chain(f, hdr);
        lap(times ? &times->post : nullptr);

        // Leave what the 2D device expects.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Back to the window's pixels; shadow, sky and post passes each set a viewport of their
        // own size.
        glViewport(0, 0, f.drawable.x, f.drawable.y);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBlendEquation(GL_FUNC_ADD);
        glEnable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(0);
        glUseProgram(0);
    }

private:
    // With pass timing on: finishes what was drawn and adds its time to `slot`.
    void lap(double* slot) {
        if (!slot) return;
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        *slot += std::chrono::duration<double, std::milli>(now - _lap).count();
        _lap = now;
    }

    // ---- programs -------------------------------------------------------------------------

    ProgramGL* program(const ShaderProgram& p, const Shader3D* shader = nullptr) {
        // Null tells the callers that the program cannot be used, and they leave out that draw or
        // pass. The pointer returned otherwise stays valid as more programs are added, because
        // unordered_map does not move its elements.
        if (!_dev.prepare(p)) return nullptr;
        GLuint id = p.gpu.id;
        auto it = _programs.find(id);
        if (it != _programs.end()) return &it->second;
        ProgramGL pg;
        pg.loc.find(id);
        // glUniform1i writes to the program in use, so it is made current for the sampler setup
        // below. _current_program is left alone, so the caller still has to go through use()
        // before it sends values or draws.
        glUseProgram(id);
        const auto& params = p.params();
        pg.param_locs.resize(params.size());
        pg.shader_index.assign(params.size(), -1);
        pg.global_slot.assign(params.size(), -1);
        pg.unit.assign(params.size(), 0);
        // Samplers take consecutive units from 4 in the order of the parameters: three of them get
        // 4, 5 and 6. A sampler that has no location still takes its number. These assignments are
        // part of the program's state, so once is enough; later only the textures bound to the
        // units change.
        int unit = UNIT_MATERIAL;
        for (size_t i = 0; i < params.size(); ++i) {
            pg.param_locs[i] = glGetUniformLocation(id, params[i].name.c_str());
            if (shader) pg.shader_index[i] = shader->find_param(params[i].name);
            if (params[i].type == ParamType::SAMPLER2D) {
                pg.unit[i] = unit;
                if (pg.param_locs[i] >= 0) glUniform1i(pg.param_locs[i], unit);
                ++unit;
            }
        }
        if (pg.loc.shadow_map >= 0) glUniform1i(pg.loc.shadow_map, UNIT_SHADOW);
        if (pg.loc.sky_cube >= 0) glUniform1i(pg.loc.sky_cube, UNIT_SKY);
        if (pg.loc.noise >= 0) glUniform1i(pg.loc.noise, UNIT_NOISE);
        if (pg.loc.source >= 0) glUniform1i(pg.loc.source, 0);
        if (pg.loc.scene >= 0) glUniform1i(pg.loc.scene, 0);
        // The glow shares unit 1 with the shadow map. The composite pass binds it there, and
        // bind_frame_textures() puts the shadow map back before the next world draws.
        if (pg.loc.bloom >= 0) glUniform1i(pg.loc.bloom, 1);
        return &_programs.emplace(id, std::move(pg)).first->second;
    }

    // The frame's values, once per program per frame (each program serves one pass, so one matrix).
    void frame_uniforms(ProgramGL& pg, const Frame3D& f, const glm::mat4& view_projection) {
        if (pg.frame == _frame) return;
        pg.frame = _frame;
        // The frame's light list is new even where a draw names the same indices as last frame, so
        // the first draw has to send its lights again.
        pg.light_count = -1;
        const EngineLocs& l = pg.loc;
        if (l.view_projection >= 0) glUniformMatrix4fv(l.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
        if (l.camera_position >= 0) glUniform3fv(l.camera_position, 1, glm::value_ptr(f.camera_position));
        if (l.camera_right >= 0) glUniform3fv(l.camera_right, 1, glm::value_ptr(f.camera_right));
        if (l.camera_up >= 0) glUniform3fv(l.camera_up, 1, glm::value_ptr(f.camera_up));
        if (l.time >= 0) glUniform1f(l.time, f.time);
        if (l.sun_direction >= 0) glUniform3fv(l.sun_direction, 1, glm::value_ptr(f.sun_direction));
        // A program that declares SUN_ENERGY gets the plain colour and the energy apart; one
        // without it gets their product, so the energy is not left out or counted twice.
        if (l.sun_color >= 0) glUniform3fv(l.sun_color, 1, glm::value_ptr(l.sun_energy >= 0 ? f.sun_color_raw : f.sun_color));
        if (l.sun_energy >= 0) glUniform1f(l.sun_energy, f.sun_energy);
        if (l.ambient >= 0) glUniform3fv(l.ambient, 1, glm::value_ptr(f.ambient));
        if (l.ground >= 0) glUniform3fv(l.ground, 1, glm::value_ptr(f.ground_ambient));
        if (l.shadow_matrix >= 0) glUniformMatrix4fv(l.shadow_matrix, 1, GL_FALSE, glm::value_ptr(f.shadow_matrix));
        if (l.shadow_params >= 0) glUniform4fv(l.shadow_params, 1, glm::value_ptr(f.shadow_params));
        if (l.fog_params >= 0) glUniform4fv(l.fog_params, 1, glm::value_ptr(f.fog_params));
        if (l.fog_color >= 0) glUniform3fv(l.fog_color, 1, glm::value_ptr(f.fog_color));
        if (l.fog_sun_color >= 0) glUniform3fv(l.fog_sun_color, 1, glm::value_ptr(f.fog_sun_color));
        if (l.tone >= 0) glUniform4fv(l.tone, 1, glm::value_ptr(f.tone));
        if (l.balance >= 0) glUniform3fv(l.balance, 1, glm::value_ptr(f.balance));
        if (l.fill_direction >= 0) glUniform3fv(l.fill_direction, 1, glm::value_ptr(f.fill_direction));
        if (l.fill_color >= 0) glUniform3fv(l.fill_color, 1, glm::value_ptr(f.fill_color));
        if (l.rim_color >= 0) glUniform3fv(l.rim_color, 1, glm::value_ptr(f.rim_color));
        if (l.glow >= 0) glUniform4fv(l.glow, 1, glm::value_ptr(f.glow));
    }

    // Sends a material's values and binds its textures, doing as little as the two cases allow.
    // Values stay in the program, so they go again only when the material, its revision or the
    // global parameters changed. Texture bindings belong to the units that programs share, so they
    // are redone also when another program has bound its own since. The program must be current.
    void material_uniforms(ProgramGL& pg, const ShaderProgram& p, const Material3D& m) {
        const GlobalShaderParams& globals = GlobalShaderParams::instance();
        const bool same = pg.material == &m && pg.material_revision == m.revision() &&
                          pg.globals_revision == globals.revision();
        const bool units_ours = _units_owner == &pg;
        // Example: two draws in a row with one program and one material stop here at the second.
        // With a draw of another program between them, the textures are bound again but the values
        // are not resent.
        if (same && units_ours) return;
        const auto& params = p.params();
        for (size_t i = 0; i < params.size(); ++i) {
            const int si = pg.shader_index[i];
            const ParamValue& v = si >= 0 ? m.draw_value(si) : params[i].default_value;
            if (params[i].type == ParamType::SAMPLER2D) {
                // Units are shared by every program: bound again whenever another used them.
                GLuint tex = _dev.texture_handle(v.texture.get(), params[i].black_texture);
                glActiveTexture(GLenum(GL_TEXTURE0 + pg.unit[i]));
                glBindTexture(GL_TEXTURE_2D, tex);
            } else if (!same) {
                gl_upload_param(pg.param_locs[i], params[i].type, v);
            }
        }
        glActiveTexture(GL_TEXTURE0);
        _units_owner = &pg;
        pg.material = &m;
        pg.material_revision = m.revision();
        pg.globals_revision = globals.revision();
    }

    // Expects at most MAX_LIGHTS indices, each within Frame3D::lights. A repeated light set is
    // recognised by its count and indices in order; the same lights listed in another order are
    // sent again.
    void light_uniforms(ProgramGL& pg, const Frame3D& f, const DrawCall3D& d) {
        if (pg.loc.light_count < 0) return;
        if (pg.light_count == d.light_count && std::equal(d.lights, d.lights + d.light_count, pg.lights.begin())) return;
        pg.light_count = d.light_count;
        std::copy(d.lights, d.lights + d.light_count, pg.lights.begin());
        glm::vec4 pos[DrawCall3D::MAX_LIGHTS], col[DrawCall3D::MAX_LIGHTS];
        for (int i = 0; i < d.light_count; ++i) {
            pos[i] = f.lights[d.lights[i]].position_inv_range;
            col[i] = f.lights[d.lights[i]].color;
        }
        glUniform1i(pg.loc.light_count, d.light_count);
        // With no lights the arrays keep their old contents; the count of 0 sent above is what
        // changes.
        if (d.light_count) {
            glUniform4fv(pg.loc.light_position, d.light_count, glm::value_ptr(pos[0]));
            glUniform4fv(pg.loc.light_color, d.light_count, glm::value_ptr(col[0]));
        }
    }

    // ---- meshes and instances ---------------------------------------------------------------

    MeshGpu* mesh_gpu(const Mesh& mesh) {
        MeshGpu& g = _meshes[&mesh];
        if (g.vao && (g.owner.expired() || g.owner.lock().get() != &mesh)) { // a new mesh at a freed address
            free_mesh(g);
            g = MeshGpu();
        }
        if (g.vao && g.version == mesh.version()) return &g;
        const MeshArrays& a = mesh.arrays();
        _scratch.resize(a.positions.size());
        for (size_t i = 0; i < a.positions.size(); ++i) _scratch[i] = {a.positions[i], a.normals[i], a.uvs[i], a.colors[i]};
        // The names, the vertex layout and the divisors are set up once. A changed mesh refills
        // the same buffers, and the vertex array keeps pointing at them.
        const bool fresh = !g.vao;
        if (fresh) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ebo);
        }
        // The vertex array has to be bound before the index buffer: the GL_ELEMENT_ARRAY_BUFFER
        // binding is stored in it, and binding the indices first would change whichever array was
        // bound earlier.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_scratch.size() * sizeof(GpuVertex)), _scratch.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(a.indices.size() * sizeof(uint32_t)), a.indices.data(), GL_STATIC_DRAW);
        if (fresh) {
            const GLsizei stride = sizeof(GpuVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
            glBindBuffer(GL_ARRAY_BUFFER, _instance_vbo);
            // Attributes 4 to 7 are the four vec4 of an instance. The divisor 1 advances them per
            // instance instead of per vertex. Their pointers are left to bind_instances(), as they
            // differ from draw to draw.
            for (GLuint k = 4; k < 8; ++k) {
                glEnableVertexAttribArray(k);
                glVertexAttribDivisor(k, 1);
            }
        }
        // shared_from_this() requires that the mesh is held by a shared_ptr. Only a weak reference
        // is kept, so the cached copy does not prolong the mesh's life.
        g.owner = std::const_pointer_cast<const Mesh>(mesh.shared_from_this());
        g.version = mesh.version();
        return &g;
    }

    // Clears only the vertex array's name, which is what marks the entry as empty. The callers
    // then reset or erase the entry, or are being destroyed themselves.
    static void free_mesh(MeshGpu& g) {
        if (!g.vao) return;
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
        g.vao = 0;
    }

    void sweep_meshes() {
        _sweep = 0;
        for (auto it = _meshes.begin(); it != _meshes.end();) {
            if (it->second.owner.expired()) {
                free_mesh(it->second);
                // erase() hands back the next element, so the iterator must not be advanced as
                // well.
                it = _meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Has to run before the frame's first draw, as the instance ranges of all its passes refer to
    // this one upload.
    void upload_instances(const Frame3D& f) {
        glBindBuffer(GL_ARRAY_BUFFER, _instance_vbo);
        // Room for at least one instance, so the buffer has storage even in an empty frame.
        const size_t bytes = std::max<size_t>(f.instances.size(), 1) * sizeof(Instance3D);
        // Grows to at least double and does not shrink: with room for 100 instances, a frame with
        // 101 makes room for 200, and one with 500 makes room for 500. A slowly growing scene thus
        // changes the size only now and then.
        if (bytes > _instance_capacity) _instance_capacity = std::max(bytes, _instance_capacity * 2);
        // Fresh storage with no data lets the driver leave the old block to draws still in flight,
        // instead of waiting for them before it is overwritten.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_instance_capacity), nullptr, GL_STREAM_DRAW); // orphan
        if (!f.instances.empty())
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(f.instances.size() * sizeof(Instance3D)), f.instances.data());
    }

    // Points the instance attributes of the bound vertex array at the draw's first instance. GL
    // 3.3 and GLES 3.0 have no draw call that takes a first instance, so the offset goes into the
    // pointers: the four vec4 start 0, 16, 32 and 48 bytes into instance `first`. The mesh's
    // vertex array must be bound before, since the pointers are stored in it.
    void bind_instances(uint32_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, _instance_vbo);
        const GLsizei stride = sizeof(Instance3D);
        const size_t base = size_t(first) * sizeof(Instance3D);
        for (GLuint k = 0; k < 4; ++k)
            glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + k * sizeof(glm::vec4)));
    }

    // ---- passes -------------------------------------------------------------------------------

    void set_cull(Cull3D c) {
        if (c == Cull3D::NONE) {
            glDisable(GL_CULL_FACE);
            return;
        }
        glEnable(GL_CULL_FACE);
        glCullFace(c == Cull3D::BACK ? GL_BACK : GL_FRONT);
    }

    // Draws a list in the order given; the sorting was done before. A draw whose shader variant is
    // absent or cannot be prepared is skipped and the rest go on. Within a draw, use() has to come
    // before the uniform calls, and the vertex array before bind_instances().
    void draw_list(const Frame3D& f, const std::vector<DrawCall3D>& list, bool translucent, bool hdr) {
        const glm::mat4& vp = f.view_projection;
        Blend3D blend = Blend3D::OPAQUE;
        if (translucent) {
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
        } else {
            glDisable(GL_BLEND);
        }
        // Translucent surfaces are tested against the depth of the opaque ones but do not write
        // their own, so one does not hide another drawn after it.
        glDepthMask(translucent ? GL_FALSE : GL_TRUE);
        bind_frame_textures(f);
        // Matches no blend mode, so the first translucent draw sets the blend function whatever
        // was set before.
        int last_blend = -1;
        for (const DrawCall3D& d : list) {
            const Material3D& m = *d.material;
            uint32_t features = d.features;
            // Tone mapping happens in one place: in the world's shaders when the target is not
            // HDR, otherwise in the composite pass, which asks for this feature just when hdr is
            // true.
            if (!hdr) features |= Shader3DFeature::TONEMAP;
            const ShaderProgramRef& sp = m.shader()->variant(features);
            if (!sp) continue;
            ProgramGL* pg = program(*sp, m.shader().get());
            if (!pg) continue;
            MeshGpu* g = mesh_gpu(*d.mesh);
            use(sp->gpu.id);
            frame_uniforms(*pg, f, vp);
            material_uniforms(*pg, *sp, m);
            light_uniforms(*pg, f, d);
            if (translucent && int(m.blend) != last_blend) {
                blend = m.blend;
                // Additive: the colour is weighted by its alpha and added, and the target's alpha
                // is kept. The other mode lays the colour over what is there, with alpha a + dst ×
                // (1 − a): 0.25 over an opaque 1 gives 0.25 + 0.75 = 1, so an opaque target stays
                // opaque.
                if (blend == Blend3D::ADD) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                last_blend = int(m.blend);
            }
            set_cull(m.cull);
            if (m.depth_test) glEnable(GL_DEPTH_TEST);
            else glDisable(GL_DEPTH_TEST);
            glBindVertexArray(g->vao);
            bind_instances(d.instance_first);
            // The start of the index range is given in bytes: first_index 300 with 4-byte indices
            // is an offset of 1200.
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(d.index_count), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(uintptr_t(d.first_index) * sizeof(uint32_t)), GLsizei(d.instance_count));
        }
        // The last material may have turned the test off, and the next pass relies on it.
        glEnable(GL_DEPTH_TEST);
    }

    void use(GLuint id) {
        if (id != _current_program) {
            glUseProgram(id);
            _current_program = id;
        }
    }

    // The device is asked for the handle before unit 3 is selected, so any binding it does on the
    // way cannot disturb that unit. The filter belongs to the texture and not to the unit, which
    // is why setting it once is enough.
    void bind_noise() {
        const GLuint noise = _dev.texture_handle(_noise.get());
        glActiveTexture(GL_TEXTURE0 + UNIT_NOISE);
        glBindTexture(GL_TEXTURE_2D, noise);
        if (!_noise_filtered) {
            // One mip level per lookup: a quarter of trilinear's cost on software GL.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            _noise_filtered = true;
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // Binds what all draws of a list share. Unused units get texture 0 rather than last frame's
    // map.
    void bind_frame_textures(const Frame3D& f) {
        bind_noise();
        glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
        glBindTexture(GL_TEXTURE_2D, f.shadows ? _shadow_sampled : 0);
        glActiveTexture(GL_TEXTURE0 + UNIT_SKY);
        glBindTexture(GL_TEXTURE_CUBE_MAP, f.sky ? _sky_cube : 0);
        glActiveTexture(GL_TEXTURE0);
        // Nobody is taken to own the material units now, so the first draw of the list binds its
        // textures even if its program was the last one used.
        _units_owner = nullptr;
    }

    // A depth texture for the sun's map and its framebuffer, made or resized.
    void ensure_shadow_map(GLuint& tex, GLuint& fbo, int& have, int size) {
        if (tex && have == size) return;
        if (!tex) {
            glGenTextures(1, &tex);
            glGenFramebuffers(1, &fbo);
        }
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a shader's lookup returns the result of the depth test instead of
        // the depth, and the linear filter blends the results of neighbouring texels into a softer
        // edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        const GLenum none = GL_NONE;
        // The framebuffer has no colour attachment, so GL is told that none is drawn to or read
        // from.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        have = size;
    }

    // Draws casters from the sun's view into the framebuffer that is bound. The depth-only variant
    // replaces the draw's own features, and the lights are not sent.
    void shadow_casters(const Frame3D& f, const std::vector<DrawCall3D>& list) {
        for (const DrawCall3D& d : list) {
            const ShaderProgramRef& sp = d.material->shader()->variant(Shader3DFeature::DEPTH_ONLY);
            if (!sp) continue;
            ProgramGL* pg = program(*sp, d.material->shader().get());
            if (!pg) continue;
            MeshGpu* g = mesh_gpu(*d.mesh);
            use(sp->gpu.id);
            frame_uniforms(*pg, f, f.shadow_view_projection);
            material_uniforms(*pg, *sp, *d.material);
            glBindVertexArray(g->vao);
            bind_instances(d.instance_first);
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(d.index_count), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(uintptr_t(d.first_index) * sizeof(uint32_t)), GLsizei(d.instance_count));
        }
    }

    // The ground and the plants into the kept map when the frame says so (or the map is new);
    // then, with moving casters, a copy of it with them on top, else the kept map itself is
    // what the frame samples.
    void shadow_pass(const Frame3D& f) {
        const int size = f.quality.shadow_map_size;
        // Has to be found out before ensure_shadow_map(), which stores the new size and texture
        // and would make the comparison come out equal.
        const bool fresh = !_still_tex || _still_size != size;
        ensure_shadow_map(_still_tex, _still_fbo, _still_size, size);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Both sides of a surface cast, so open or one-sided meshes throw a shadow from either
        // side.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths a little away from the sun, more on surfaces steep to it.
        // Without this, lit surfaces would shadow themselves in stripes through the map's limited
        // resolution.
        glPolygonOffset(1.5f, 3.0f);
        // A shadow map cannot be bound while it is drawn into.
        glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glViewport(0, 0, size, size);
        if (fresh || f.shadow_static_redraw) {
            glBindFramebuffer(GL_FRAMEBUFFER, _still_fbo);
            glClear(GL_DEPTH_BUFFER_BIT);
            shadow_casters(f, f.static_shadow_draws);
        }
        _shadow_sampled = _still_tex;
        if (!f.shadow_draws.empty()) {
            ensure_shadow_map(_shadow_tex, _shadow_fbo, _shadow_size, size);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, _still_fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _shadow_fbo);
            // A depth blit needs equal depth formats and the nearest filter. Both maps come from
            // ensure_shadow_map() at the same size, which keeps the formats alike. The copy also
            // fills the whole map, so no clear is needed first.
            glBlitFramebuffer(0, 0, size, size, 0, 0, size, size, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, _shadow_fbo);
            shadow_casters(f, f.shadow_draws);
            _shadow_sampled = _shadow_tex;
        }
        // The offset is meant for the maps alone; left on, it would shift the depths of the world
        // drawn next.
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // The faces of the sky's cube map the frame asks for (all of them when the map is new or
    // changes size), each followed by its own mip levels when surfaces reflect the sky.
    void sky_pass(const Frame3D& f) {
        const int size = f.quality.sky_cube_size;
        const bool mips = f.quality.sky_reflections;
        const GLenum fmt = _hdr_ok ? _hdr_format : GL_RGB8;
        const GLenum type = _hdr_ok ? GL_FLOAT : GL_UNSIGNED_BYTE;
        // Bit i stands for face i: a value of 5 (bits 0 and 2) redraws +X and +Y, and the other
        // faces keep what earlier frames drew.
        uint32_t faces = f.sky_faces;
        if (!_sky_cube || _sky_size != size || _sky_mips != mips) {
            if (!_sky_cube) {
                glGenTextures(1, &_sky_cube);
                glGenFramebuffers(1, &_sky_fbo);
            }
            glBindTexture(GL_TEXTURE_CUBE_MAP, _sky_cube);
            // Counts the levels down to one texel: a size of 64 gives 7 (64, 32, 16, 8, 4, 2, 1).
            // Without reflections there is just the one.
            _sky_levels = 1;
            while (mips && (size >> _sky_levels) > 0) ++_sky_levels;
            for (int lv = 0; lv < _sky_levels; ++lv)
                for (int face = 0; face < 6; ++face)
                    glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), lv, GLint(fmt), std::max(size >> lv, 1),
                                 std::max(size >> lv, 1), 0, GL_RGB, type, nullptr);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, _sky_levels - 1);
            // Filters across the edges between faces. OpenGL ES 3.0 does that by itself and has no
            // such switch.
            if (!_gles) glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
            _sky_size = size;
            _sky_mips = mips;
            // New storage holds nothing yet, so all six faces are drawn whatever the frame asked
            // for.
            faces = 0x3f;
        }
        // The usual way out on frames where the sky did not change: the cube map is kept as it is.
        if (!faces) return;
        const ShaderProgramRef& sp = f.sky->shader()->variant(f.fog ? Shader3DFeature::FOG : 0u);
        ProgramGL* pg = sp ? program(*sp, f.sky->shader().get()) : nullptr;
        if (!pg) return;
        bind_noise();
        _units_owner = nullptr;
        glBindFramebuffer(GL_FRAMEBUFFER, _sky_fbo);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glBindVertexArray(_empty_vao);
        static const glm::vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        // The up vectors follow the cube map's own layout, in which the rows of a face run
        // downward in the world; this is why the side faces have −Y as up.
        static const glm::vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
        // A square view of 90 degrees covers exactly one face, so six of them close the cube
        // without gaps or overlap. The inverses take a pixel of the face back to the direction it
        // shows.
        const glm::mat4 proj = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 10.0f);
        glm::mat4 inv[6];
        for (int face = 0; face < 6; ++face) inv[face] = glm::inverse(proj * glm::lookAt(glm::vec3(0.0f), dirs[face], ups[face]));
        // The faces: the sky's own program, sampling nothing of the cube map.
        glActiveTexture(GL_TEXTURE0 + UNIT_SKY);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glActiveTexture(GL_TEXTURE0);
        use(sp->gpu.id);
        frame_uniforms(*pg, f, f.view_projection);
        material_uniforms(*pg, *sp, *f.sky);
        if (pg->loc.fog_color >= 0) glUniform3fv(pg->loc.fog_color, 1, glm::value_ptr(f.fog_color));
        glViewport(0, 0, size, size);
        for (int face = 0; face < 6; ++face) {
            if (!(faces & (1u << face))) continue;
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), _sky_cube, 0);
            glUniformMatrix4fv(pg->loc.sky_inv_vp, 1, GL_FALSE, glm::value_ptr(inv[face]));
            // Three vertices with no attributes: one triangle large enough to cover the viewport,
            // with no diagonal seam as two triangles would have.
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        // Their mip levels, each the average of four texels of the level above, read through the
        // cube map itself (limited to that level, so no level is read while it is written).
        // Cheaper on software GL than glGenerateMipmap, and only for the faces drawn.
        glActiveTexture(GL_TEXTURE0 + UNIT_SKY);
        glBindTexture(GL_TEXTURE_CUBE_MAP, _sky_cube);
        glActiveTexture(GL_TEXTURE0);
        if (_sky_levels > 1) {
            const ShaderProgramRef& dp = Shader3D::post_program(PostProgram3D::SKY_DOWNSAMPLE);
            ProgramGL* dpg = program(*dp);
            if (dpg) {
                use(dp->gpu.id);
                // Must go from large to small, since each level is made from the one before it.
                // The first pass reads level 0, which the loop above has just drawn for the same
                // faces.
                for (int lv = 1; lv < _sky_levels; ++lv) {
                    glActiveTexture(GL_TEXTURE0 + UNIT_SKY);
                    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, lv - 1);
                    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, lv - 1);
                    glActiveTexture(GL_TEXTURE0);
                    glUniform1f(dpg->loc.lod, float(lv - 1));
                    glViewport(0, 0, std::max(size >> lv, 1), std::max(size >> lv, 1));
                    for (int face = 0; face < 6; ++face) {
                        if (!(faces & (1u << face))) continue;
                        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face),
                                               _sky_cube, lv);
                        glUniformMatrix4fv(dpg->loc.sky_inv_vp, 1, GL_FALSE, glm::value_ptr(inv[face]));
                        glDrawArrays(GL_TRIANGLES, 0, 3);
                    }
                }
                glActiveTexture(GL_TEXTURE0 + UNIT_SKY);
                // Opens the full range of levels again; otherwise the world's shaders would find
                // only the last level that was read.
                glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
                glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, _sky_levels - 1);
                glActiveTexture(GL_TEXTURE0);
            }
        }
    }

    void background(const Frame3D& f, bool hdr) {
        const ShaderProgramRef& sp = Shader3D::post_program(PostProgram3D::BACKGROUND, hdr ? 0u : Shader3DFeature::TONEMAP);
        ProgramGL* pg = program(*sp);
        if (!pg) return;
        use(sp->gpu.id);
        frame_uniforms(*pg, f, f.view_projection);
        glm::mat4 rot_view = f.view;
        // Removes the camera's position and leaves its turning, so the sky stays at an endless
        // distance however far the camera moves.
        rot_view[3] = glm::vec4(0, 0, 0, 1);
        glm::mat4 inv = glm::inverse(f.projection * rot_view);
        glUniformMatrix4fv(pg->loc.sky_inv_vp, 1, GL_FALSE, glm::value_ptr(inv));
        glActiveTexture(GL_TEXTURE0 + UNIT_SKY);
        glBindTexture(GL_TEXTURE_CUBE_MAP, _sky_cube);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        // The sky is tested against the depth of the opaque surfaces but leaves the depth
        // untouched. The smoothing pass relies on this: it tells sky from world by whether the
        // depth is still 1.
        glDepthMask(GL_FALSE);
        glBindVertexArray(_empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
    }

    // ---- post-processing --------------------------------------------------------------------

    void ensure_target(Target& t, glm::ivec2 size, bool depth, GLenum format) {
        // Depth is not part of this comparison, so a given target has to be asked for with the
        // same `depth` each time.
        if (t.fbo && t.size == size && t.format == format) return;
        free_target(t);
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        // OpenGL ES takes only the pixel format that matches the internal one (desktop GL
        // converts any): the three-channel formats are given RGB.
        const bool rgb = format == GL_R11F_G11F_B10F || format == GL_RGB8 || format == GL_RGB16F;
        const bool bytes = format == GL_RGBA8 || format == GL_RGB8;
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), size.x, size.y, 0, rgb ? GL_RGB : GL_RGBA,
                     bytes ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        if (depth) {
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && !_target_warned) {
            log_error("Render: the 3D target is incomplete on this GL; the world draws without post effects");
            _target_warned = true;
            // Takes effect from the next frame, as execute() has already made its choice for this
            // one. From then on frames that ask for HDR go straight onto the window.
            _hdr_ok = false;
        }
        t.size = size;
        t.format = format;
    }

    // Depth range from `near` to 1 (OpenGL ES takes floats, desktop GL before 4.1 doubles).
    void depth_range(float near) {
        if (_gles) glDepthRangef(near, 1.0f);
        else glDepthRange(double(near), 1.0);
    }

    static void free_target(Target& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        // Back to zeros, so a second call does nothing and ensure_target() sees an empty target.
        t = Target();
    }

    // Makes a post program current and sends it the frame's values. Target, viewport, source
    // texture and the draw itself are the caller's part. pg_out is null if the program cannot be
    // used, and the caller then has to skip its pass.
    void fullscreen(PostProgram3D which, const Frame3D& f, ProgramGL*& pg_out, uint32_t features = 0) {
        const ShaderProgramRef& sp = Shader3D::post_program(which, features);
        pg_out = program(*sp);
        if (!pg_out) return;
        use(sp->gpu.id);
        frame_uniforms(*pg_out, f, f.view_projection);
    }

    // Turns the world's target into the picture on the window. The glow is taken from it at
    // reduced size, blurred down a chain of ever smaller targets and added back up into the first;
    // then comes the smoothing, if it needs a pass of its own, and last the composite, which reads
    // the scene and the first glow level.
    void post_chain(const Frame3D& f, bool hdr) {
        glBindVertexArray(_empty_vao);
        glDisable(GL_BLEND);
        const bool bloom = f.bloom && hdr;
        const int levels = bloom ? std::max(f.quality.bloom_levels, 1) : 0;
        if (bloom) {
            if (int(_bloom.size()) < levels) _bloom.resize(size_t(levels));
            // Example: a 1280×720 target with a divisor of 2 and three levels gives 640×360,
            // 320×180 and 160×90. The lower bound of 1 keeps small windows from ending up with
            // empty targets.
            glm::ivec2 size = glm::max(f.target / std::max(f.quality.bloom_divisor, 1), glm::ivec2(1));
            for (int i = 0; i < levels; ++i) {
                ensure_target(_bloom[size_t(i)], size, false, _target_format);
                size = glm::max(size / 2, glm::ivec2(1));
            }
            ProgramGL* pg = nullptr;
            fullscreen(PostProgram3D::BLOOM_PREFILTER, f, pg);
            if (pg) {
                glBindFramebuffer(GL_FRAMEBUFFER, _bloom[0].fbo);
                glViewport(0, 0, _bloom[0].size.x, _bloom[0].size.y);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, _hdr.color);
                glUniform2f(pg->loc.texel, 1.0f / float(f.target.x), 1.0f / float(f.target.y));
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
            fullscreen(PostProgram3D::BLOOM_BLUR, f, pg);
            if (pg) glUniform1f(pg->loc.weight, 1.0f);
            // On the way down each level is blurred from the one above it, with the texel size of
            // the level being read. With a single level the loop does not run and the glow is the
            // prefilter's result alone.
            for (int i = 1; pg && i < levels; ++i) {
                const Target& src = _bloom[size_t(i - 1)];
                glBindFramebuffer(GL_FRAMEBUFFER, _bloom[size_t(i)].fbo);
                glViewport(0, 0, _bloom[size_t(i)].size.x, _bloom[size_t(i)].size.y);
                glBindTexture(GL_TEXTURE_2D, src.color);
                glUniform2f(pg->loc.texel, 1.0f / float(src.size.x), 1.0f / float(src.size.y));
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
            if (pg) {
                glEnable(GL_BLEND);
                glBlendEquation(GL_FUNC_ADD);
                glBlendFunc(GL_ONE, GL_ONE);
                // On the way up each level is added onto the next larger one, starting from the
                // smallest so that it carries along what it has already received. With three
                // levels that is 2 into 1, then 1 into 0, and the sum ends in _bloom[0].
                for (int i = levels - 1; i >= 1; --i) {
                    const Target& src = _bloom[size_t(i)];
                    glBindFramebuffer(GL_FRAMEBUFFER, _bloom[size_t(i - 1)].fbo);
                    glViewport(0, 0, _bloom[size_t(i - 1)].size.x, _bloom[size_t(i - 1)].size.y);
                    glBindTexture(GL_TEXTURE_2D, src.color);
                    // Half a texel here, where the way down uses a whole one.
                    glUniform2f(pg->loc.texel, 0.5f / float(src.size.x), 0.5f / float(src.size.y));
                    glUniform1f(pg->loc.weight, f.glow.y * 0.6f); // each wider level adds less
                    glDrawArrays(GL_TRIANGLES, 0, 3);
                }
                glDisable(GL_BLEND);
            }
        }
        // The smoothing reads the target texel by texel where it was drawn: on a reduced target
        // a pass of its own at the target's size (a third of the window's pixels at 60 %), which
        // the upscale reads; at the window's own size folded into the pass that puts the picture
        // on the window.
        ProgramGL* pg = nullptr;
        GLuint scene = _hdr.color;
        const bool aa_pass = f.quality.fxaa && f.target != f.drawable;
        if (aa_pass) {
            ensure_target(_aa, f.target, false, hdr ? _target_format : GL_RGBA8);
            fullscreen(PostProgram3D::COMPOSITE, f, pg, Shader3DFeature::FXAA);
            if (pg) {
                // Only where the world was drawn: the sky holds no edges of its own, so the target
                // is copied whole first, and the depth test (the pass at the far plane, passing
                // where something nearer was drawn) lets the rasteriser skip the sky's blocks
                // before they are shaded (a quarter off the pass on software GL when a third of
                // the view is sky). Silhouettes against the sky are smoothed from their near side.
                glBindFramebuffer(GL_READ_FRAMEBUFFER, _hdr.fbo);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _aa.fbo);
                glBlitFramebuffer(0, 0, f.target.x, f.target.y, 0, 0, f.target.x, f.target.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                glBindFramebuffer(GL_FRAMEBUFFER, _aa.fbo);
                // The world's depth buffer is only lent to this target for the test, which works
                // because both have the same size. It is detached again below, and _hdr remains
                // the one that frees it.
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _hdr.depth);
                glEnable(GL_DEPTH_TEST);
                glDepthMask(GL_FALSE);
                glDepthFunc(GL_GREATER);
                // Squeezes the depth range to 1 to 1, so the triangle lies at depth 1 wherever its
                // vertices are. With GREATER it passes where the stored depth is below 1, as at
                // 0.98 on a wall, and fails on the sky's untouched 1.
                depth_range(1.0f);
                glViewport(0, 0, f.target.x, f.target.y);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, _hdr.color);
                glUniform2f(pg->loc.texel, 1.0f / float(f.target.x), 1.0f / float(f.target.y));
                glDrawArrays(GL_TRIANGLES, 0, 3);
                // The range, the depth function and the mask persist in GL, so each is put back
                // here for the passes of the next frame.
                depth_range(0.0f);
                glDepthFunc(GL_LEQUAL);
                glDepthMask(GL_TRUE);
                glDisable(GL_DEPTH_TEST);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
                scene = _aa.color;
            }
        }
        const bool fold_aa = f.quality.fxaa && !aa_pass;
        fullscreen(PostProgram3D::COMPOSITE, f, pg,
                   (bloom ? Shader3DFeature::BLOOM : 0u) | (hdr ? Shader3DFeature::TONEMAP : 0u) |
                       (fold_aa ? Shader3DFeature::FXAA : 0u));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, f.drawable.x, f.drawable.y);
        if (!pg) return;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scene);
        // The smoothing reads between texels: filtered even at the window's own size.
        const GLint filter = f.target == f.drawable && !fold_aa ? GL_NEAREST : GL_LINEAR;
        if (pg->loc.texel >= 0) glUniform2f(pg->loc.texel, 1.0f / float(f.target.x), 1.0f / float(f.target.y));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // Unit 1 is where program() pointed the BLOOM sampler.
        if (bloom) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, _bloom[0].color);
            glActiveTexture(GL_TEXTURE0);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // The filter is stored in the texture. The nearest filter can only have been set on the
        // world's target, since a separate smoothing pass implies differing sizes and thus a
        // linear one. Next frame's glow prefilter reads that target and is given the linear filter
        // back.
        glBindTexture(GL_TEXTURE_2D, _hdr.color);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }

    RenderDevice& _dev;
    bool _gles = false;
    bool _hdr_ok = true;
    bool _target_warned = false;
    GLenum _hdr_format = GL_R11F_G11F_B10F;     // the sky's cube map
    GLenum _target_format = GL_R11F_G11F_B10F;  // the world's HDR target and the glow's levels
    uint64_t _frame = 0;
    int _sweep = 0;
    std::chrono::steady_clock::time_point _lap;
    GLuint _current_program = 0;
    // Program whose textures are on the material units, null if unknown. It is only compared, not
    // followed.
    const ProgramGL* _units_owner = nullptr;
    std::unordered_map<GLuint, ProgramGL> _programs;
    std::unordered_map<const Mesh*, MeshGpu> _meshes;
    // Kept between uploads so that its memory is reused.
    std::vector<GpuVertex> _scratch;
    GLuint _instance_vbo = 0;
    // Size of the instance buffer in bytes.
    size_t _instance_capacity = 0;
    GLuint _empty_vao = 0;
    TextureRef _noise;
    bool _noise_filtered = false;
    Target _hdr;
    Target _aa;  ///< the reduced target smoothed (low tier)
    std::vector<Target> _bloom;
    GLuint _shadow_fbo = 0, _shadow_tex = 0;  ///< the kept map's copy with the moving casters
    int _shadow_size = 0;
    GLuint _still_fbo = 0, _still_tex = 0;    ///< the kept map: the ground and the plants
    int _still_size = 0;
    GLuint _shadow_sampled = 0;               ///< the one the frame samples
    GLuint _sky_fbo = 0, _sky_cube = 0;
    int _sky_size = 0, _sky_levels = 1;
    bool _sky_mips = false;
};

} // namespace

// Computes the four noise images ahead of time. It needs no back end and makes no texture; when
// the GL back end is built later, make_noise4_texture() asks the cache for the same settings.
void Backend3D::prepare_noise() {
    for (int c = 0; c < 4; ++c) cached_noise_image(noise4_channel(c));
}

// A null device gets the back end that draws nothing. The other one creates GL objects in its
// constructor, so the device's context has to be current here.
std::unique_ptr<Backend3D> Backend3D::create(RenderDevice& device) {
    if (device.is_null()) return std::make_unique<NullBackend3D>();
    return std::make_unique<GLBackend3D>(device);
}

} // namespace kel
