// Shared fixture of the progress tests: a save store on a fresh temporary
// data directory, with a fixed date and a 50-level campaign.
#pragma once

#include "game/progress/ChronoSaveManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kel::game::test {

using nlohmann::json;
namespace fs = std::filesystem;

class SaveFixture : public ::testing::Test {
protected:

    ProgressPlatform platform(SaveFiles* files = nullptr) {
        ProgressPlatform p;
        p.data_dir = dir;
        p.local_date = [this] { return date; };
        p.level_count = [] { return 50; };
        p.set_frame_rate_cap = [this](int fps) { frame_caps.push_back(fps); };
        p.files = files;
        return p;
    }
    std::unique_ptr<ChronoSaveManager> open(SaveFiles* files = nullptr) {
        return std::make_unique<ChronoSaveManager>(platform(files));
    }

    fs::path save_file() const { return dir / ChronoSaveManager::SAVE_FILE; }
    /// This process's temporary file (its name carries the process id).
    fs::path temp_file() const { return dir / (std::string(ChronoSaveManager::TEMP_FILE) + "." + std::to_string(::getpid())); }

    void write_text(const std::string& text) { ASSERT_TRUE(kel::test::write_file(save_file(), text)); }
    void write_doc(const json& doc) { write_text(doc.dump(2)); }
    std::string read_text() const {
        std::ifstream in(save_file(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    json read_doc() const { return json::parse(read_text()); }

    /// A version-3 document holding `extra` on top of the version key.
    static json v3(json extra) {
        json doc = {{"version", 3}};
        doc.update(extra);
        return doc;
    }

    kel::test::TempDir temp;
    const fs::path& dir = temp.path();
    CalendarDate date{2024, 5, 10};
    std::vector<int> frame_caps;
};

} // namespace kel::game::test
