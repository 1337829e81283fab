// Every shader the game ships, exactly as the engine hands it to the driver
// (version line and injected declarations included), through the reference
// GLSL compiler in both profiles the game targets: desktop 3.30 core and
// ES 3.00. Mesa's software renderer accepts more than a strict desktop driver
// or a phone does, so passing on this machine's GL proves little.
#include "engine/core/Resources.h"
#include "engine/gfx/Shader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

// Runs the program with `args` (no shell); its exit status, its output in `output`.
int run(const fs::path& program, const std::vector<std::string>& args, const fs::path& log, std::string& output) {
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        output = "cannot start " + program.string() + ": " + std::strerror(rc);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "shaders/<name>" for every fragment shader in the game's shaders/ folder.
std::vector<std::string> shipped_shaders() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / "shaders"))
        if (e.path().extension() == ".frag") names.push_back("shaders/" + e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ShippedShaders, PassTheReferenceCompilerAsDesktopAndEs) {
    const fs::path validator = find_on_path("glslangValidator");
    ASSERT_FALSE(validator.empty()) << "glslangValidator not found: install glslang-tools (tools/bootstrap.sh does)";
    const fs::path old_root = Resources::root();
    Resources::set_root(KEL_SOURCE_DIR);
    Shaders::clear_cache();

    std::vector<std::pair<std::string, ShaderProgramRef>> programs;
    for (const std::string& name : shipped_shaders()) programs.emplace_back(name, Shaders::load(name));
    ASSERT_FALSE(programs.empty());
    programs.emplace_back("built-in", ShaderProgram::from_source("built-in", Shaders::builtin_fragment_source()));

    test::TempDir dir;
    for (const auto& [name, program] : programs) {
        ASSERT_TRUE(program->has_source()) << name;
        for (bool gles : {false, true}) {
            SCOPED_TRACE(name + (gles ? " as ES 3.00" : " as 3.30 core"));
            const std::string stem = fs::path(name).filename().string() + (gles ? ".es" : ".core");
            const fs::path vert = dir / (stem + ".vert"), frag = dir / (stem + ".frag");
            ASSERT_TRUE(test::write_file(vert, program->prepared_vertex(gles)));
            ASSERT_TRUE(test::write_file(frag, program->prepared_fragment(gles)));
            // -l links the two stages, so their interfaces must match as well.
            std::string output;
            EXPECT_EQ(run(validator, {"-l", vert.string(), frag.string()}, dir / "log.txt", output), 0) << output;
        }
    }
    Shaders::clear_cache();
    Resources::set_root(old_root);
}

} // namespace
} // namespace kel
