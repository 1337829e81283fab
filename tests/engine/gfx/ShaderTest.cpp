// Shader parameter parsing, the shader library's error reporting and materials (no GL).
#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/Shader.h"
#include "support/TempDir.h"

namespace kel {
namespace {

// A resource root of its own with a shaders/ folder, restored afterwards.
class ShaderFiles : public ::testing::Test {
protected:
    // The old root is saved before it is replaced. The cache is emptied because programs are kept
    // by name, and one loaded under another root could otherwise be returned for the same name.
    void SetUp() override {
        _old_root = Resources::root();
        std::filesystem::create_directories(_root / "shaders");
        Resources::set_root(_root.path());
        Shaders::clear_cache();
    }
    void TearDown() override {
        // Drops programs loaded from the temporary folder, so that later tests do not get them
        // under the restored root.
        Shaders::clear_cache();
        Resources::set_root(_old_root);
    }
    // A failed ASSERT here leaves this helper only; the calling test is marked as failed but runs
    // on.
    void write(const std::string& rel, const std::string& text) { ASSERT_TRUE(test::write_file(_root / rel, text)); }
    test::TempDir _root;
    std::filesystem::path _old_root;
};

TEST(ShaderParams, DefaultsFromTrailingComments) {
    // Mixes declarations that must become parameters with ones that must not: the built-in names
    // TIME, SIZE and TEXTURE, uniforms inside comments, and an array. The rest vary the spacing, a
    // precision word, a vec2(...) default and two names in one declaration.
    const char* src = R"(
uniform float frost; //= 0.25
uniform vec3 atmo_tint; //= 0.4, 0.7, 1.0
uniform vec4 tint;   //= 1.0, 0.5, 0.0
uniform vec2 light_dir;//=vec2(-0.6, 0.8)
uniform highp float ring; //= 1
uniform int steps; //= 6
uniform float plain;
uniform sampler2D noise_a; //= black
uniform sampler2D noise_b;
uniform float a_one, a_two;
uniform float TIME;
uniform vec2 SIZE;
uniform sampler2D TEXTURE;
// uniform float commented_out; //= 3.0
/* uniform float in_block; //= 4.0 */
uniform float weights[4];
uniform float bad; //= zero
)";
    std::vector<std::string> problems;
    auto params = parse_shader_params(src, &problems);
    // The length of `v` is checked as well as its numbers, so an empty list means that the
    // parameter carries no numeric default, as for samplers.
    struct Want { const char* name; ParamType type; std::vector<float> v; };
    const Want want[] = {
        {"frost", ParamType::FLOAT, {0.25f}},
        {"atmo_tint", ParamType::VEC3, {0.4f, 0.7f, 1.0f}},
        {"tint", ParamType::VEC4, {1.0f, 0.5f, 0.0f, 1.0f}}, // colour without alpha is opaque
        {"light_dir", ParamType::VEC2, {-0.6f, 0.8f}},
        {"ring", ParamType::FLOAT, {1.0f}},
        {"steps", ParamType::INT, {6.0f}},
        {"plain", ParamType::FLOAT, {0.0f}},
        {"noise_a", ParamType::SAMPLER2D, {}},
        {"noise_b", ParamType::SAMPLER2D, {}},
        {"a_one", ParamType::FLOAT, {0.0f}},
        {"a_two", ParamType::FLOAT, {0.0f}},
        {"bad", ParamType::FLOAT, {0.0f}},
    };
    // Results are expected in order of declaration. The sizes must match before the loop, which
    // uses one index for both lists.
    ASSERT_EQ(params.size(), std::size(want));
    for (size_t i = 0; i < params.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(params[i].name, want[i].name);
        EXPECT_EQ(params[i].type, want[i].type);
        ASSERT_EQ(params[i].default_value.count, int(want[i].v.size()));
        for (size_t k = 0; k < want[i].v.size(); ++k) EXPECT_FLOAT_EQ(params[i].default_value.v[k], want[i].v[k]);
    }
    // Indices 7 and 8 are noise_a and noise_b. The mark comes from the `black` comment, which
    // noise_b lacks.
    EXPECT_TRUE(params[7].black_texture);
    EXPECT_FALSE(params[8].black_texture);
    // The unreadable default of `bad` is the single problem: it is reported and the parameter
    // stays in the list with 0. A missing default, as on `plain`, is no problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("zero"), std::string::npos);
}

TEST(ShaderParams, MatricesTakeIdentityOneNumberOrEveryEntryByColumn) {
    const char* src = R"(
uniform mat3 basis;
uniform mat3 scaled;  //= 2.0
uniform mat4 shift;   //= 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1
uniform mat3 broken;  //= 1, 2, 3
)";
    std::vector<std::string> problems;
    auto params = parse_shader_params(src, &problems);
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0].type, ParamType::MAT3);
    EXPECT_EQ(params[2].type, ParamType::MAT4);
    // Takes a mat4 for either size and reads just its upper-left side x side part. Values are
    // stored column after column, so in a mat3 the entry at column 1, row 2 is at 1 x 3 + 2 = 5.
    auto expect_mat = [](const ParamValue& v, const glm::mat4& m, int side) {
        ASSERT_EQ(v.count, side * side);
        for (int c = 0; c < side; ++c)
            for (int r = 0; r < side; ++r) EXPECT_FLOAT_EQ(v.v[c * side + r], m[c][r]) << c << "," << r;
    };
    expect_mat(params[0].default_value, glm::mat4(1.0f), 3);
    // A single number fills the diagonal, as the glm constructor does, and leaves the other
    // entries 0.
    expect_mat(params[1].default_value, glm::mat4(2.0f), 3);
    glm::mat4 shift(1.0f);
    // The last four numbers of the default, 5, 6, 7, 1, form the fourth column, which glm reaches
    // as shift[3].
    shift[3] = glm::vec4(5, 6, 7, 1);
    expect_mat(params[2].default_value, shift, 4);
    expect_mat(params[3].default_value, glm::mat4(1.0f), 3); // a malformed default: identity, reported
    ASSERT_EQ(problems.size(), 1u);
    // Values made from glm matrices are laid out the same way.
    expect_mat(ParamValue(shift), shift, 4);
    expect_mat(ParamValue(glm::mat3(shift)), glm::mat4(glm::mat3(shift)), 3);
}

TEST(ShaderSource, VersionLineInjectedForEachTarget) {
    std::string desktop = Shaders::with_version("void main(){}\n", false);
    std::string gles = Shaders::with_version("#version 330 core\nvoid main(){}\n", true);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this line. GLSL wants the version ahead of other code.
    EXPECT_EQ(desktop.rfind("#version 330 core\n", 0), 0u);
    EXPECT_EQ(gles.rfind("#version 300 es\nprecision highp float;\n", 0), 0u);
    EXPECT_EQ(gles.find("#version 330"), std::string::npos) << "the author's own line is replaced";

    // Contract names the shader leaves out are declared for it; its own are not repeated.
    auto p = ShaderProgram::from_source("t", "in vec2 UV;\nuniform float TIME;\nvoid main(){ FRAG_COLOR = vec4(UV, TIME, 1.0); }\n");
    std::string frag = p->prepared_fragment(false);
    // The first and the last match are at the same place, so the declaration was not added a
    // second time.
    EXPECT_EQ(frag.find("in vec2 UV;"), frag.rfind("in vec2 UV;"));
    EXPECT_NE(frag.find("out vec4 FRAG_COLOR;"), std::string::npos);
    EXPECT_NE(frag.find("uniform sampler2D TEXTURE;"), std::string::npos);
}

TEST_F(ShaderFiles, MissingShaderLogsOneErrorAndDrawsNothing) {
    LogCapture cap;
    MaterialRef a = ShaderMaterial::create("shaders/missing_one");
    MaterialRef b = ShaderMaterial::create("shaders/missing_one");
    // Two materials ask for the same name but one message is expected, so the failed load must be
    // remembered along with the name.
    EXPECT_EQ(cap.count("shaders/missing_one.frag"), 1) << cap.all();
    EXPECT_NE(cap.text(LogLevel::ERROR), "");
    EXPECT_FALSE(a->drawable());
    a->set_param("frost", 1.0f); // nothing declared, nothing to warn about beyond the one error
    EXPECT_EQ(cap.lines().size(), 1u);

    Canvas canvas;
    canvas.begin({100, 100});
    // Two routes to the same failed program: a rectangle drawn with the material itself, and an
    // ordinary disc under a pushed material. Neither may record a command; once the material is
    // popped, the same disc does.
    canvas.draw_shader_rect(a, {0, 0, 50, 50});
    canvas.push_material(b);
    canvas.draw_disc({10, 10}, 5, Color::white());
    canvas.pop_material();
    EXPECT_EQ(canvas.stats().commands, 0u);
    canvas.draw_disc({10, 10}, 5, Color::white()); // the game goes on
    EXPECT_EQ(canvas.stats().commands, 1u);
}

TEST_F(ShaderFiles, LoadsByNameWithOptionalVertexStageAndParams) {
    // There is no .vert file beside this one, which is allowed: its vertex source stays empty,
    // while wavy below supplies both stages.
    write("shaders/planet.frag", "uniform float frost; //= 0.3\nuniform vec3 atmo_tint; //= 0.4, 0.7, 1.0\n"
                                 "void main(){ FRAG_COLOR = vec4(atmo_tint, frost); }\n");
    write("shaders/wavy.frag", "void main(){ FRAG_COLOR = COLOR; }\n");
    write("shaders/wavy.vert", "layout(location = 0) in vec2 a_position;\nvoid main(){ gl_Position = vec4(a_position, 0.0, 1.0); }\n");
    auto planet = Shaders::load("shaders/planet");
    auto wavy = Shaders::load("shaders/wavy");
    // Compares the returned handles, so a second load must yield the same program and not an equal
    // copy.
    EXPECT_EQ(Shaders::load("shaders/planet"), planet) << "one program per name";
    EXPECT_TRUE(planet->has_source());
    EXPECT_EQ(planet->fragment_file(), "shaders/planet.frag");
    EXPECT_TRUE(planet->vertex_source().empty());
    EXPECT_NE(wavy->vertex_source().find("a_position"), std::string::npos);
    ASSERT_EQ(planet->params().size(), 2u);

    LogCapture cap;
    MaterialRef m = ShaderMaterial::create("shaders/planet");
    MaterialRef other = ShaderMaterial::create("shaders/planet");
    EXPECT_FLOAT_EQ(m->param_or_default("frost").v[0], 0.3f);
    m->set_param("frost", 0.9f);
    EXPECT_FLOAT_EQ(m->param_or_default("frost").v[0], 0.9f);
    EXPECT_FLOAT_EQ(other->param_or_default("frost").v[0], 0.3f) << "materials do not share values";
    // param() reports only what was set on this very material and is null otherwise, while
    // param_or_default() falls back to the value declared in the shader.
    EXPECT_EQ(other->param("frost"), nullptr);
    m->clear_param("frost");
    EXPECT_FLOAT_EQ(m->param_or_default("frost").v[0], 0.3f);

    // Three attempts on two materials of one program give one warning, so the memory of unknown
    // names cannot lie in the single material.
    m->set_param("no_such", 1.0f);
    m->set_param("no_such", 2.0f);
    other->set_param("no_such", 3.0f);
    EXPECT_EQ(cap.count("no_such"), 1) << "one warning per unknown name";
    EXPECT_EQ(cap.text(LogLevel::ERROR), "");
}

} // namespace
} // namespace kel
