/*
 * Turns shader text into programs with typed parameters, and pairs programs with per-object
 * values. Text is loaded by name or handed in, its uniform lines are parsed into a parameter list,
 * and the GLSL for a target is assembled on request by adding the version line and the contract
 * declarations the author left out. Materials store values by index into their program's parameter
 * list, so that list must not change once a material exists. Loaded programs, including failed
 * loads, stay in one shared map until it is cleared. Nothing here compiles GLSL.
 */
#include "engine/gfx/Shader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/gfx/GpuRelease.h"

namespace kel {

// ---- values -----------------------------------------------------------------------------

ParamValue::ParamValue(const glm::mat3& m) : count(9) {
    // glm indexes by column first, so the floats land column by column: column 1, row 2 goes to
    // v[5].
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) v[c * 3 + r] = m[c][r];
}

ParamValue::ParamValue(const glm::mat4& m) : count(16) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) v[c * 4 + r] = m[c][r];
}

// Only the first count floats are compared; whatever lies beyond them in v does not matter.
bool ParamValue::operator==(const ParamValue& o) const {
    if (count != o.count || texture != o.texture) return false;
    for (int i = 0; i < count; ++i)
        if (v[i] != o.v[i]) return false;
    return true;
}

// ---- parsing ----------------------------------------------------------------------------

namespace {

// Block comments become spaces (newlines kept) so line-based parsing below stays simple.
std::string strip_block_comments(std::string_view src) {
    // Works on a copy of the same length with every newline in place, so line numbers counted on
    // the result match the author's text. A comment that is never closed blanks everything to the
    // end.
    std::string out(src);
    size_t i = 0;
    while ((i = out.find("/*", i)) != std::string::npos) {
        size_t end = out.find("*/", i + 2);
        size_t stop = end == std::string::npos ? out.size() : end + 2;
        for (size_t k = i; k < stop; ++k)
            if (out[k] != '\n') out[k] = ' ';
        i = stop;
    }
    return out;
}

bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits into identifier or digit runs and single other characters, dropping whitespace: "vec2
// UV[2];" gives vec2, UV, [, 2, ], ;. The results are views into s, so the text behind s must
// outlive them.
std::vector<std::string_view> tokens(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        if (is_ident(s[i])) {
            size_t b = i;
            while (i < s.size() && is_ident(s[i])) ++i;
            out.push_back(s.substr(b, i - b));
        } else if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        } else {
            out.push_back(s.substr(i, 1));
            ++i;
        }
    }
    return out;
}

// On false, type and count are left untouched, so callers must not read them. A sampler has count
// 0 because its value is a texture, not floats.
bool type_of(std::string_view t, ParamType& type, int& count) {
    if (t == "float") { type = ParamType::FLOAT; count = 1; return true; }
    if (t == "int") { type = ParamType::INT; count = 1; return true; }
    if (t == "vec2") { type = ParamType::VEC2; count = 2; return true; }
    if (t == "vec3") { type = ParamType::VEC3; count = 3; return true; }
    if (t == "vec4") { type = ParamType::VEC4; count = 4; return true; }
    if (t == "mat3") { type = ParamType::MAT3; count = 9; return true; }
    if (t == "mat4") { type = ParamType::MAT4; count = 16; return true; }
    if (t == "sampler2D") { type = ParamType::SAMPLER2D; count = 0; return true; }
    return false;
}

bool is_engine_uniform(std::string_view n) {
    return n == "TEXTURE" || n == "TIME" || n == "SIZE" || n == "VIEWPORT_SIZE";
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// "0.4, 0.7, 1.0" or "vec3(0.4, 0.7, 1.0)" -> floats; false on anything else.
bool parse_floats(std::string text, std::vector<float>& out) {
    // Keeps what lies between the first opening and the last closing parenthesis. The
    // constructor's name is dropped unchecked, which also keeps the 3 of "vec3" from being read as
    // a number.
    size_t open = text.find('(');
    if (open != std::string::npos) {
        size_t close = text.rfind(')');
        if (close == std::string::npos || close < open) return false;
        text = text.substr(open + 1, close - open - 1);
    }
    const char* p = text.c_str();
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
        if (!*p) break;
        char* end = nullptr;
        float f = std::strtof(p, &end);
        if (end == p) return false;
        out.push_back(f);
        p = end;
        // Accepts a GLSL float suffix, as in "1.0f", which strtof leaves unread.
        if (*p == 'f' || *p == 'F') ++p;
    }
    return !out.empty();
}

} // namespace

// Reads one line at a time, so a declaration counts only when "uniform" is the first token on its
// line and the type and names follow on that same line.
std::vector<ShaderParam> parse_shader_params(std::string_view source, std::vector<std::string>* problems) {
    std::vector<ShaderParam> params;
    std::string src = strip_block_comments(source);
    size_t pos = 0;
    int line_no = 0;
    while (pos <= src.size()) {
        size_t nl = src.find('\n', pos);
        std::string_view line = std::string_view(src).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // Stepping past the end stops the loop after a last line without a newline; the condition
        // uses <= so that position size() still counts as a line.
        pos = nl == std::string::npos ? src.size() + 1 : nl + 1;
        ++line_no;
        // The declaration is read from the text before "//" and the default from the text after
        // it, which must start with "=" at once.
        size_t cpos = line.find("//");
        std::string_view code = line.substr(0, cpos);
        std::string_view comment = cpos == std::string_view::npos ? std::string_view{} : line.substr(cpos + 2);
        auto tk = tokens(code);
        if (tk.size() < 3 || tk[0] != "uniform") continue;
        size_t i = 1;
        if (tk[i] == "highp" || tk[i] == "mediump" || tk[i] == "lowp") ++i;
        ParamType type;
        int count;
        if (i >= tk.size() || !type_of(tk[i], type, count)) continue;
        ++i;
        // Names up to ';' ("uniform float a, b;"); arrays are not parameters.
        std::vector<std::string> names;
        // One array on the line drops every name declared with it.
        bool array = false;
        for (; i < tk.size() && tk[i] != ";"; ++i) {
            if (tk[i] == "[") array = true;
            else if (tk[i] != "," && is_ident(tk[i][0]) && !std::isdigit(static_cast<unsigned char>(tk[i][0])))
                names.emplace_back(tk[i]);
        }
        if (array) continue;

        ParamValue def;
        bool black = false;
        const int side = type == ParamType::MAT3 ? 3 : type == ParamType::MAT4 ? 4 : 0;
        if (count > 0) {
            def.count = count;
            // Alpha starts at 1, so a vec4 without a default is 0, 0, 0, 1, and a default of three
            // numbers overwrites only v[0] to v[2] and stays opaque.
            if (type == ParamType::VEC4) def.v[3] = 1.0f;
            for (int k = 0; k < side; ++k) def.v[k * side + k] = 1.0f; // matrices default to identity
        }
        if (!comment.empty() && comment[0] == '=') {
            std::string text = trim(comment.substr(1));
            // Any word other than "black" leaves the sampler white, reported or not.
            if (type == ParamType::SAMPLER2D) {
                if (text == "black") black = true;
                else if (text != "white" && problems)
                    problems->push_back(format("line %d: sampler default must be white or black, not \"%s\"", line_no, text.c_str()));
            } else {
                // For a mat3, "//= 2.0" writes 2 to v[0], v[4] and v[8], while nine numbers
                // replace the whole matrix.
                std::vector<float> f;
                bool ok = parse_floats(text, f);
                // A colour may be given without alpha.
                if (ok && side && f.size() == 1) {
                    // As in GLSL, mat3(s) is s times identity.
                    for (int k = 0; k < side; ++k) def.v[k * side + k] = f[0];
                } else if (ok && (int(f.size()) == count || (type == ParamType::VEC4 && f.size() == 3))) {
                    for (size_t k = 0; k < f.size(); ++k) def.v[k] = f[k];
                } else if (problems) {
                    // def has not been touched at this point, so the parameter keeps its starting
                    // value: zeros, alpha 1 for a vec4, identity for a matrix.
                    problems->push_back(format("line %d: cannot read default \"%s\" for a %d-component parameter", line_no,
                                               text.c_str(), count));
                }
            }
        }
        // All names on the line share its type and default. Engine uniforms are dropped here so
        // that materials cannot set them as parameters.
        for (auto& n : names) {
            if (is_engine_uniform(n)) continue;
            ShaderParam p;
            p.name = n;
            p.type = type;
            p.default_value = def;
            p.black_texture = black;
            params.push_back(std::move(p));
        }
    }
    return params;
}

// ---- programs ---------------------------------------------------------------------------

namespace {

// Maps viewport pixels with the origin at the top left to clip space, where y points up, hence the
// minus. In an 800x600 viewport, (200, 150) becomes (-0.5, 0.5) and (0, 0) becomes (-1, 1).
const char* const BUILTIN_VERTEX = R"(layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
uniform vec2 VIEWPORT_SIZE;
out vec2 UV;
out vec4 COLOR;
out vec2 LOCAL;
void main() {
    UV = a_uv;
    COLOR = a_color;
    LOCAL = a_local;
    vec2 ndc = a_position / VIEWPORT_SIZE * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

// Declares nothing itself and relies on prepared_fragment() to add the contract lines for the
// names it uses.
const char* const BUILTIN_FRAGMENT = R"(void main() {
    FRAG_COLOR = texture(TEXTURE, UV) * COLOR;
}
)";

// The name is what declared_names() is searched for; decl is the line inserted when it is not
// found.
struct ContractDecl { const char* name; const char* decl; };
const ContractDecl FRAGMENT_CONTRACT[] = {
    {"UV", "in vec2 UV;"},
    {"COLOR", "in vec4 COLOR;"},
    {"LOCAL", "in vec2 LOCAL;"},
    {"TEXTURE", "uniform sampler2D TEXTURE;"},
    {"TIME", "uniform float TIME;"},
    {"SIZE", "uniform vec2 SIZE;"},
    {"FRAG_COLOR", "out vec4 FRAG_COLOR;"},
};

// The names a shader declares itself at global scope: every "in", "out" or "uniform"
// declaration, with or without a precision word ("uniform highp float TIME;",
// "out vec4 FRAG_COLOR;", "in vec2 UV[2];"). A plain token scan: this runs for every
// shader at start-up, where a regular expression per contract name cost milliseconds.
std::vector<std::string_view> declared_names(std::string_view code) {
    // The shortest declaration has four tokens, such as "in vec2 UV ;", hence the k + 3 bound. The
    // returned names are views into code.
    const std::vector<std::string_view> tk = tokens(code);
    std::vector<std::string_view> names;
    for (size_t k = 0; k + 3 < tk.size(); ++k) {
        if (tk[k] != "in" && tk[k] != "out" && tk[k] != "uniform") continue;
        size_t type = k + 1;
        if (tk[type] == "highp" || tk[type] == "mediump" || tk[type] == "lowp") ++type;
        if (type + 2 >= tk.size() || !is_ident(tk[type][0]) || !is_ident(tk[type + 1][0])) continue;
        // Requiring ";" or "[" after the name keeps function parameters such as "in vec2 p)" from
        // passing as global declarations.
        if (tk[type + 2] == ";" || tk[type + 2] == "[") names.push_back(tk[type + 1]);
    }
    return names;
}

std::string without_line_comments(const std::string& src) {
    std::string out;
    out.reserve(src.size());
    size_t pos = 0;
    while (pos < src.size()) {
        size_t nl = src.find('\n', pos);
        size_t end = nl == std::string::npos ? src.size() : nl;
        size_t c = src.find("//", pos);
        // The search for "//" can run on into a later line, so a hit counts only before this
        // line's end.
        size_t stop = (c != std::string::npos && c < end) ? c : end;
        out.append(src, pos, stop - pos);
        out.push_back('\n');
        pos = end + 1;
    }
    return out;
}

} // namespace

ShaderProgramRef ShaderProgram::from_source(std::string name, std::string fragment, std::string vertex) {
    // Copied before name is moved from; log messages that name the file then show the program's
    // name.
    std::string file = name;
    return build(std::move(name), std::move(file), std::move(fragment), std::move(vertex));
}

ShaderProgramRef ShaderProgram::from_complete_stages(std::string name, std::string file, std::string_view param_source,
                                                    std::string fragment, std::string vertex) {
    // Parameters are read from the author's part only: the rest is the renderer's own.
    ShaderProgramRef p = build(std::move(name), std::move(file), std::string(param_source), std::move(vertex));
    // Must come after build(), which has parsed the parameters from param_source and stored that
    // as the fragment. The whole stage now replaces it, and _complete stops prepared_fragment()
    // from adding contract declarations to it.
    p->_fragment = std::move(fragment);
    p->_complete = true;
    return p;
}

ShaderProgramRef ShaderProgram::build(std::string name, std::string file, std::string fragment, std::string vertex) {
    ShaderProgramRef p(new ShaderProgram());
    p->_name = std::move(name);
    p->_fragment_file = std::move(file);
    p->_fragment = std::move(fragment);
    p->_vertex = std::move(vertex);
    p->_has_source = true;
    // Malformed defaults are only logged; the program stays usable.
    std::vector<std::string> problems;
    p->_params = parse_shader_params(p->_fragment, &problems);
    for (auto& pr : problems) log_warning(format("Shader %s: %s", p->_fragment_file.c_str(), pr.c_str()));
    return p;
}

ShaderProgram::~ShaderProgram() {
    if (gpu.id) gpu_release(GpuKind::PROGRAM, gpu);
}

// The index is also the slot in each material's value list. If a name was declared twice, the
// first entry is found.
int ShaderProgram::find_param(std::string_view n) const {
    for (size_t i = 0; i < _params.size(); ++i)
        if (_params[i].name == n) return int(i);
    return -1;
}

void ShaderProgram::warn_unknown_param(std::string_view param) const {
    // Remembers each name already reported, so code that sets a wrong parameter every frame logs
    // it once per program.
    if (_warned.find(param) != _warned.end()) return;
    _warned.emplace(param);
    log_warning(format("Shader %s: no parameter \"%.*s\" (ignored)", _name.c_str(), int(param.size()), param.data()));
}

std::string ShaderProgram::prepared_fragment(bool gles) const {
    if (_complete) return Shaders::with_version(_fragment, gles);
    // Comments are removed so that a commented-out declaration does not count as present, which
    // would leave the name undeclared. This copy serves only the search and must outlive own,
    // whose views point into it; the source passed on keeps its comments.
    std::string code = without_line_comments(strip_block_comments(_fragment));
    const std::vector<std::string_view> own = declared_names(code);
    std::string extra;
    for (const auto& c : FRAGMENT_CONTRACT)
        if (std::find(own.begin(), own.end(), c.name) == own.end()) { extra += c.decl; extra += '\n'; }
    return Shaders::with_version(_fragment, gles, extra);
}

std::string ShaderProgram::prepared_vertex(bool gles) const {
    if (_complete) return Shaders::with_version(_vertex, gles);
    // No contract lines are added to a vertex stage, so a custom one has to declare its own inputs
    // and outputs.
    return Shaders::with_version(_vertex.empty() ? std::string(BUILTIN_VERTEX) : _vertex, gles);
}

// ---- library ----------------------------------------------------------------------------

namespace {
std::map<std::string, ShaderProgramRef, std::less<>>& library() {
    // std::less<> lets find() take a string_view without building a string first.
    static std::map<std::string, ShaderProgramRef, std::less<>> lib;
    return lib;
}
} // namespace

ShaderProgramRef Shaders::load(std::string_view name) {
    auto& lib = library();
    auto it = lib.find(name);
    if (it != lib.end()) return it->second;

    std::string base(name);
    std::string frag_file = base + ".frag";
    std::string vert_file = base + ".vert";
    ShaderProgramRef p;
    if (auto frag = Resources::read_text(frag_file)) {
        // A missing .vert file is not an error: the empty text selects the built-in vertex stage.
        std::string vert = Resources::read_text(vert_file).value_or(std::string());
        p = ShaderProgram::build(base, frag_file, std::move(*frag), std::move(vert));
    } else {
        log_error(format("Shader: cannot open %s", frag_file.c_str()));
        // The placeholder keeps has_source() false, so usable() is false and materials using it
        // are not drawn. It is stored like any other program, so later loads of the name neither
        // read the file nor log again.
        p.reset(new ShaderProgram());
        p->_name = base;
        p->_fragment_file = frag_file;
    }
    lib.emplace(base, p);
    return p;
}

// Materials and other holders keep their old programs alive; only later load() calls read the
// files again.
void Shaders::clear_cache() { library().clear(); }

const std::string& Shaders::builtin_vertex_source() {
    static const std::string s = BUILTIN_VERTEX;
    return s;
}

const std::string& Shaders::builtin_fragment_source() {
    static const std::string s = BUILTIN_FRAGMENT;
    return s;
}

std::string Shaders::with_version(std::string_view source, bool gles, std::string_view extra) {
    std::string src(source);
    // An author's own #version line is replaced (kept as a blank line so numbering holds).
    size_t first = src.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && src.compare(first, 8, "#version") == 0) {
        size_t nl = src.find('\n', first);
        // Erases up to the newline but not the newline itself.
        src.erase(first, (nl == std::string::npos ? src.size() : nl) - first);
    }
    std::string out = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    out += extra;
    out += "#line 1\n";
    out += src;
    return out;
}

// ---- materials --------------------------------------------------------------------------

MaterialRef ShaderMaterial::create(std::string_view shader_name, BlendMode blend) {
    return create(Shaders::load(shader_name), blend);
}

MaterialRef ShaderMaterial::create(ShaderProgramRef program, BlendMode blend) {
    MaterialRef m(new ShaderMaterial());
    m->blend = blend;
    m->_program = std::move(program);
    if (m->_program) {
        // Both lists match params() slot for slot; without a program they stay empty, and every
        // lookup by name finds nothing.
        m->_values.resize(m->_program->params().size());
        m->_set.resize(m->_program->params().size(), false);
    }
    return m;
}

void ShaderMaterial::set_cache_bands(int bands) {
    static uint64_t next_id = 0;
    _cache_bands = std::clamp(bands, 0, 64);
    // The id is given out when caching is first switched on and kept if it is later turned off and
    // on again. Ids start at 1, so 0 means none was assigned.
    if (_cache_bands > 0 && _cache_id == 0) _cache_id = ++next_id;
}

const MaterialRef& ShaderMaterial::additive() {
    // Every caller gets this same object, so changing it would affect all its users.
    static const MaterialRef m = create(ShaderProgramRef(), BlendMode::ADD);
    return m;
}

void ShaderMaterial::set_param(std::string_view name, ParamValue value) {
    int i = _program ? _program->find_param(name) : -1;
    if (i < 0) {
        // A program whose file was missing has no parameters at all and has already been reported,
        // so it adds no warning for each name.
        if (_program && _program->has_source()) _program->warn_unknown_param(name);
        return;
    }
    _values[size_t(i)] = std::move(value);
    _set[size_t(i)] = true;
    // Raised even when the new value equals the old one, since the two are not compared.
    ++_revision;
}

void ShaderMaterial::clear_param(std::string_view name) {
    int i = _program ? _program->find_param(name) : -1;
    if (i < 0) return;
    // Resets the slot instead of removing it, so the other indices stay valid and a texture held
    // there is let go.
    _values[size_t(i)] = ParamValue();
    _set[size_t(i)] = false;
    ++_revision;
}

const ParamValue* ShaderMaterial::param(std::string_view name) const {
    int i = _program ? _program->find_param(name) : -1;
    return (i >= 0 && _set[size_t(i)]) ? &_values[size_t(i)] : nullptr;
}

ParamValue ShaderMaterial::param_or_default(std::string_view name) const {
    int i = _program ? _program->find_param(name) : -1;
    if (i < 0) return {};
    // The flag decides, not the stored value, so a parameter explicitly set to 0 does not fall
    // back to its default.
    return _set[size_t(i)] ? _values[size_t(i)] : _program->params()[size_t(i)].default_value;
}

} // namespace kel
