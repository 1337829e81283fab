// A save that fails at any step must leave the previous save file loadable
// with all its progress.
#include "SaveFixture.h"

#include "engine/core/Log.h"
#include "game/progress/SaveFiles.h"

#include <cerrno>

namespace kel::game::test {
namespace {

enum class Step { NONE, CREATE, WRITE, PARTIAL_WRITE, SYNC, CLOSE, RENAME, SYNC_DIR };

// The real file system, except that one chosen step fails with `error`.
// PARTIAL_WRITE puts half the bytes on disk before failing, as a full disk does.
class FaultySaveFiles final : public SaveFiles {
public:
    Step fail = Step::NONE;
    int error = EIO;
    std::vector<Step> calls;

    FileRead read(const fs::path& path) override { return real().read(path); }
    int create(const fs::path& path, int& handle) override {
        calls.push_back(Step::CREATE);
        return fail == Step::CREATE ? error : real().create(path, handle);
    }
    int write(int handle, std::string_view bytes) override {
        calls.push_back(Step::WRITE);
        if (fail == Step::WRITE) return error;
        if (fail == Step::PARTIAL_WRITE) {
            real().write(handle, bytes.substr(0, bytes.size() / 2));
            return error;
        }
        return real().write(handle, bytes);
    }
    int sync(int handle) override {
        calls.push_back(Step::SYNC);
        return fail == Step::SYNC ? error : real().sync(handle);
    }
    int close(int handle) override {
        calls.push_back(Step::CLOSE);
        int rc = real().close(handle);  // the descriptor is released even when close reports an error
        return fail == Step::CLOSE ? error : rc;
    }
    int rename(const fs::path& from, const fs::path& to) override {
        calls.push_back(Step::RENAME);
        return fail == Step::RENAME ? error : real().rename(from, to);
    }
    int sync_dir(const fs::path& dir) override {
        calls.push_back(Step::SYNC_DIR);
        return fail == Step::SYNC_DIR ? error : real().sync_dir(dir);
    }
    void remove(const fs::path& path) override { real().remove(path); }

private:
    static SaveFiles& real() { return real_save_files(); }
};

class SaveCrashSafety : public SaveFixture {
protected:
    // A save file with real progress in it, written by the game itself.
    json write_progress(SaveFiles* files) {
        auto save = open(files);
        save->data["sector_stars"] = {{"0", 3}, {"1", 2}, {"2", 1}};
        save->data["rewards"] = {{"dust", 1234}, {"owned", {"kelva", "comet", "gold"}}};
        save->select_pilot("ZED", 3);
        EXPECT_TRUE(fs::exists(save_file()));
        return open()->data;
    }
};

TEST_F(SaveCrashSafety, EveryStepRunsInOrderOnSuccess) {
    FaultySaveFiles files;
    auto save = open(&files);
    ASSERT_TRUE(save->save_now());
    EXPECT_EQ(files.calls, (std::vector<Step>{Step::CREATE, Step::WRITE, Step::SYNC, Step::CLOSE, Step::RENAME,
                                              Step::SYNC_DIR}));
}

TEST_F(SaveCrashSafety, FailureAtEachStepKeepsThePreviousSave) {
    const struct {
        Step step;
        int error;
        const char* warning;
    } cases[] = {
        {Step::CREATE, EACCES, "Save failed: cannot open temp file (Permission denied, error 13)"},
        {Step::WRITE, ENOSPC,
         "Save failed: cannot write temp file (No space left on device, error 28); the last good save is kept"},
        {Step::PARTIAL_WRITE, ENOSPC,
         "Save failed: cannot write temp file (No space left on device, error 28); the last good save is kept"},
        {Step::SYNC, EIO, "Save failed: cannot write temp file (Input/output error, error 5); the last good save is kept"},
        {Step::CLOSE, EIO, "Save failed: cannot write temp file (Input/output error, error 5); the last good save is kept"},
        {Step::RENAME, EXDEV, "Save rename failed: 18 (Invalid cross-device link); the last good save is kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        fs::remove(save_file());
        FaultySaveFiles files;
        const json previous = write_progress(&files);

        files.fail = c.step;
        files.error = c.error;
        auto save = open(&files);
        save->data["sector_stars"] = json::object();
        save->data["rewards"]["dust"] = 0;
        LogCapture logs;
        EXPECT_FALSE(save->save_now());
        ASSERT_EQ(logs.lines().size(), 1u) << logs.all();
        EXPECT_EQ(logs.lines()[0].level, LogLevel::WARNING);
        EXPECT_EQ(logs.lines()[0].text, c.warning);

        EXPECT_EQ(open()->data, previous) << "the previous save must load with all its progress";
        EXPECT_FALSE(fs::exists(temp_file()));
        EXPECT_EQ(save->data["rewards"]["dust"], 0) << "play goes on with the state in memory";

        // A full disk fails every save alike: said once, not at every slider step.
        EXPECT_FALSE(save->save_now());
        EXPECT_EQ(logs.lines().size(), 1u) << logs.all();

        // The next change tries the whole write again, and says that it worked.
        files.fail = Step::NONE;
        save->add_rewind();
        EXPECT_EQ(open()->data["sector_stars"], json::object());
        ASSERT_EQ(logs.lines().size(), 2u) << logs.all();
        EXPECT_EQ(logs.lines()[1].level, LogLevel::PRINT);
        EXPECT_EQ(logs.lines()[1].text, "Saving works again: " + save_file().string() + " is up to date");
        save->add_rewind();
        EXPECT_EQ(logs.lines().size(), 2u) << "nothing more to say while saving works";
    }
}

// The browser copies the data folder to lasting storage from this hook: it must come after
// the rename (a copy taken earlier holds the old save), and never for a save that failed.
TEST_F(SaveCrashSafety, StoredHookFollowsOnlyAWholeSaveOrDamagedCopy) {
    FaultySaveFiles files;
    ProgressPlatform p = platform(&files);
    std::vector<size_t> stored_after;  // how many file steps had run at each call
    p.stored = [&] { stored_after.push_back(files.calls.size()); };
    ChronoSaveManager save(p);
    files.calls.clear();
    stored_after.clear();
    ASSERT_TRUE(save.save_now());
    EXPECT_EQ(stored_after, (std::vector<size_t>{6})) << "once, after the directory sync";

    for (Step step : {Step::CREATE, Step::WRITE, Step::SYNC, Step::CLOSE, Step::RENAME}) {
        files.fail = step;
        stored_after.clear();
        LogCapture quiet;
        EXPECT_FALSE(save.save_now());
        EXPECT_TRUE(stored_after.empty()) << "a failed save is not made lasting";
    }

    files.fail = Step::NONE;
    write_text("{ not json");
    stored_after.clear();
    LogCapture quiet;
    ChronoSaveManager damaged(p);
    EXPECT_TRUE(fs::exists(damaged.damaged_copy_path()));
    EXPECT_FALSE(stored_after.empty()) << "the damaged file's copy is made lasting too";
}

TEST_F(SaveCrashSafety, DirectorySyncFailureStillLeavesTheNewSave) {
    FaultySaveFiles files;
    write_progress(&files);
    files.fail = Step::SYNC_DIR;
    auto save = open(&files);
    save->data["last_level"] = 17;
    LogCapture logs;
    EXPECT_TRUE(save->save_now());
    EXPECT_EQ(open()->data["last_level"], 17);
}

TEST_F(SaveCrashSafety, LeftoverTempFileIsNeitherReadNorHarmful) {
    // A crash between writing the temporary file and the rename leaves it behind.
    const json previous = write_progress(nullptr);
    {
        std::ofstream tmp(temp_file(), std::ios::binary);
        tmp << "{\"version\": 3, \"pilot\": \"QQQ\", \"sector_st";
    }
    auto save = open();
    EXPECT_EQ(save->data, previous);
    save->add_rewind();
    EXPECT_FALSE(fs::exists(temp_file()));
    EXPECT_EQ(open()->data["total_rewinds"], 1);
}

TEST_F(SaveCrashSafety, DirectoryInPlaceOfTheTempFile) {
    const json previous = write_progress(nullptr);
    fs::create_directory(temp_file());
    auto save = open();
    LogCapture logs;
    EXPECT_FALSE(save->save_now());
    EXPECT_TRUE(logs.contains("Save failed: cannot open temp file"));
    EXPECT_EQ(open()->data, previous);
}

} // namespace
} // namespace kel::game::test
