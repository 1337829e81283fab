// Every shader the game ships, exactly as the engine hands it to the driver
// (version line, injected declarations, the 3D renderer's wrapper and feature
// switches included), through the reference GLSL compiler in both profiles the
// game targets: desktop 3.30 core and ES 3.00. Mesa's software renderer
// accepts more than a strict desktop driver or a phone does, so passing on
// this machine's GL proves little.
#include "engine/core/Resources.h"
#include "engine/core/Log.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx3d/Shader3D.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kel {
namespace {

namespace fs = std::filesystem;

fs::path find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path p = fs::path(dir.empty() ? "." : dir) / program;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// One run of the compiler, started at once and waited for later.
struct Job {
    std::string what;  ///< shader, variant and profile
    pid_t pid = -1;
    fs::path log;
    std::string start_error;
};

Job spawn(const fs::path& program, std::vector<std::string> args, const fs::path& log, std::string what) {
    Job job{std::move(what), -1, log, {}};
    args.insert(args.begin(), program.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (int rc = posix_spawn(&job.pid, program.c_str(), &actions, nullptr, argv.data(), environ); rc != 0)
        job.start_error = "cannot start " + program.string() + ": " + std::strerror(rc);
    posix_spawn_file_actions_destroy(&actions);
    return job;
}

// The exit status (-1 when it did not run or did not exit); the output in `output`.
int finish(const Job& job, std::string& output) {
    if (!job.start_error.empty()) {
        output = job.start_error;
        return -1;
    }
    int status = 0;
    while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {}
    std::ifstream in(job.log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool defines_function(const std::string& source, const char* name) {
    return std::regex_search(source, std::regex(std::string(R"(\bvoid\s+)") + name + R"(\s*\()"));
}

// One program as the driver receives it: a name and its variants.
struct Entry {
    std::string name;
    ShaderProgramRef program;
};

// The variants of a 3D surface shader the renderer asks for: the shadow caster,
// lit on the low and the high tier, unshaded, and billboards.
constexpr uint32_t SURFACE_VARIANTS[] = {
    Shader3DFeature::DEPTH_ONLY,
    Shader3DFeature::FOG | Shader3DFeature::SHADOWS,
    Shader3DFeature::FOG | Shader3DFeature::SHADOWS | Shader3DFeature::SOFT_SHADOWS | Shader3DFeature::SKY_REFLECTIONS,
    Shader3DFeature::FOG | Shader3DFeature::SHADOWS | Shader3DFeature::TONEMAP,
    Shader3DFeature::UNSHADED | Shader3DFeature::FOG,
    Shader3DFeature::BILLBOARD | Shader3DFeature::FOG | Shader3DFeature::SHADOWS,
    0,
};

void add_surface(std::vector<Entry>& out, const std::string& name, const Shader3DRef& shader) {
    for (uint32_t f : SURFACE_VARIANTS)
        out.push_back({format("%s (3D, features %#x)", name.c_str(), f), shader->variant(f)});
}

// Every program the game can hand to the driver: the shipped shader files
// (2D bodies and effects; 3D surfaces and skies, told apart by their entry
// point) and the engine's own programs.
std::vector<Entry> shipped_programs() {
    std::vector<Entry> out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / "shaders"))
        if (e.path().extension() == ".frag") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = "shaders/" + file.stem().string();
        std::ifstream in(file);
        const std::string source((std::istreambuf_iterator<char>(in)), {});
        if (defines_function(source, "sky")) {
            out.push_back({name + " (3D sky)", Shader3D::load(name, Shader3DKind::SKY)->variant(0)});
        } else if (defines_function(source, "fragment")) {
            add_surface(out, name, Shader3D::load(name));
        } else {
            out.push_back({name, Shaders::load(name)});
        }
    }
    out.push_back({"2D built-in", ShaderProgram::from_source("built-in", Shaders::builtin_fragment_source())});
    add_surface(out, "3D standard material", Shader3D::standard());
    for (PostProgram3D post : {PostProgram3D::BACKGROUND, PostProgram3D::BLOOM_PREFILTER, PostProgram3D::BLOOM_BLUR,
                               PostProgram3D::COMPOSITE})
        for (uint32_t f : {0u, uint32_t(Shader3DFeature::FOG | Shader3DFeature::TONEMAP)})
            out.push_back({format("3D post program %d (features %#x)", int(post), f), Shader3D::post_program(post, f)});
    return out;
}

TEST(ShippedShaders, PassTheReferenceCompilerAsDesktopAndEs) {
    const fs::path validator = find_on_path("glslangValidator");
    ASSERT_FALSE(validator.empty()) << "glslangValidator not found: install glslang-tools (tools/bootstrap.sh does)";
    const fs::path old_root = Resources::root();
    Resources::set_root(KEL_SOURCE_DIR);
    Shaders::clear_cache();
    Shader3D::clear_cache();

    const std::vector<Entry> programs = shipped_programs();
    test::TempDir dir;
    std::vector<Job> jobs;
    int n = 0;
    for (const Entry& e : programs) {
        ASSERT_TRUE(e.program && e.program->has_source()) << e.name;
        for (bool gles : {false, true}) {
            const std::string stem = std::to_string(n++);
            const fs::path vert = dir / (stem + ".vert"), frag = dir / (stem + ".frag");
            ASSERT_TRUE(test::write_file(vert, e.program->prepared_vertex(gles)));
            ASSERT_TRUE(test::write_file(frag, e.program->prepared_fragment(gles)));
            // -l links the two stages, so their interfaces must match as well.
            jobs.push_back(spawn(validator, {"-l", vert.string(), frag.string()}, dir / (stem + ".log"),
                                 e.name + (gles ? " as ES 3.00" : " as 3.30 core")));
        }
    }
    for (const Job& job : jobs) {
        std::string output;
        EXPECT_EQ(finish(job, output), 0) << job.what << "\n" << output;
    }
    Shaders::clear_cache();
    Shader3D::clear_cache();
    Resources::set_root(old_root);
}

} // namespace
} // namespace kel
