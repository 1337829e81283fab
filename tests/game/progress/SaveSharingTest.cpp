// Who may write the save, and where: a second copy of the game, a run without a data
// folder, the self-check's scratch store, a save of another version and a file far larger
// than any save. In every case the player's progress on disk stays whole.
#include "SaveFixture.h"

#include "engine/core/Log.h"
#include "game/progress/SaveFiles.h"
#include "game/progress/ScratchFolder.h"

#include <unistd.h>

namespace kel::game::test {
namespace {

json progress() {
    return {{"version", 3}, {"sector_stars", {{"0", 3}, {"1", 2}}}, {"pilot", "ZED"}, {"last_level", 2}};
}

class SaveSharing : public SaveFixture {
protected:
    std::unique_ptr<ChronoSaveManager> open_locked() {
        ProgressPlatform p = platform();
        p.hold_instance_lock = true;
        return std::make_unique<ChronoSaveManager>(p);
    }
};

TEST_F(SaveSharing, ASecondCopyPlaysWithoutSavingAndTheFirstKeepsEverything) {
    write_doc(progress());
    auto first = open_locked();
    LogCapture logs;
    auto second = open_locked();
    EXPECT_TRUE(second->another_copy_running());
    EXPECT_FALSE(first->another_copy_running());
    EXPECT_EQ(logs.count("Kelvarine is already running: this copy plays without saving"), 1) << logs.all();
    EXPECT_EQ(second->data["pilot"], "ZED") << "the second copy still plays from the save";

    // Both earn; the second one saves last, which once erased what the first had earned.
    first->data["sector_stars"]["2"] = 3;
    EXPECT_TRUE(first->save_now());
    second->data["sector_stars"] = {{"9", 1}};
    EXPECT_FALSE(second->save_now());
    second->add_rewind();
    EXPECT_EQ(read_doc()["sector_stars"], (json{{"0", 3}, {"1", 2}, {"2", 3}}));
    EXPECT_EQ(logs.lines().size(), 1u) << "refused saves say nothing more: " << logs.all();

    // The lock goes with its copy (the system drops it even after a kill): the next start saves.
    first.reset();
    second.reset();
    auto third = open_locked();
    EXPECT_FALSE(third->another_copy_running());
    third->add_rewind();
    EXPECT_EQ(read_doc()["total_rewinds"], 1);
}

TEST_F(SaveSharing, TemporaryFilesAreTheWritersOwnAndLeftoversAreSweptByTheLockHolder) {
    EXPECT_EQ(open()->temp_path().filename().string(),
              std::string(ChronoSaveManager::TEMP_FILE) + "." + std::to_string(::getpid()));
    // What runs killed between writing and renaming left behind.
    const fs::path old_plain = dir / ChronoSaveManager::TEMP_FILE, old_pid = dir / "kelvarine_save.json.tmp.99999";
    ASSERT_TRUE(kel::test::write_file(old_plain, "{\"version\": 3, \"pilot\": \"OLD\"}"));
    ASSERT_TRUE(kel::test::write_file(old_pid, "{\"vers"));
    auto holder = open_locked();
    EXPECT_FALSE(fs::exists(old_plain));
    EXPECT_FALSE(fs::exists(old_pid));
    EXPECT_EQ(holder->data["pilot"], "AAA") << "a leftover is never read";
}

TEST_F(SaveSharing, WithoutADataFolderNothingIsWrittenAnywhere) {
    kel::test::TempDir cwd;
    const fs::path was = fs::current_path();
    fs::current_path(cwd.path());
    LogCapture logs;
    {
        ProgressPlatform p = platform();
        p.data_dir.clear();
        p.data_dir_problem = "HOME and XDG_DATA_HOME are both unset";
        p.hold_instance_lock = true;
        ChronoSaveManager save(p);
        EXPECT_EQ(save.data["pilot"], "AAA");
        EXPECT_TRUE(save.saving_refused());
        save.add_rewind();
        save.select_pilot("KEL", 1);
        EXPECT_FALSE(save.save_now());
        save.load_save();
        EXPECT_EQ(save.data["pilot"], "AAA");
    }
    fs::current_path(was);
    EXPECT_TRUE(fs::is_empty(cwd.path())) << "the current folder is no data folder";
    ASSERT_EQ(logs.lines().size(), 1u) << logs.all();
    EXPECT_EQ(logs.lines()[0].level, LogLevel::WARNING);
    EXPECT_EQ(logs.lines()[0].text, "Progress will not be saved in this run: HOME and XDG_DATA_HOME are both unset");
}

TEST_F(SaveSharing, AWorkFolderTakesEveryWriteAndThePlayersFilesAreOnlyRead) {
    const std::string player = progress().dump(2);
    write_text(player);
    kel::test::TempDir scratch;
    ProgressPlatform p = platform();
    p.work_dir = scratch.path();
    ChronoSaveManager save(p);
    EXPECT_EQ(save.data["pilot"], "ZED") << "the player's save is where the store starts from";
    EXPECT_EQ(save.data_dir(), dir);
    EXPECT_EQ(save.save_path(), scratch / ChronoSaveManager::SAVE_FILE);

    save.add_rewind();
    ASSERT_TRUE(kel::test::write_file(save.save_path(), "{not json at all!!!"));
    {
        LogCapture logs;   // the store's warning names the work folder's file
        save.load_save();  // reads the work folder's file, keeps its copy there
        EXPECT_EQ(logs.count(scratch.path().string()), 1) << logs.all();
    }
    EXPECT_EQ(save.data["pilot"], "AAA");
    EXPECT_TRUE(fs::exists(scratch / ChronoSaveManager::DAMAGED_COPY));
    save.save_now();
    EXPECT_EQ(read_text(), player);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), ChronoSaveManager::SAVE_FILE) << "nothing new in the player's folder";
}

TEST_F(SaveSharing, ASaveOfAnotherVersionIsCopiedAsideBeforeItIsReplaced) {
    for (const json& doc : {json{{"version", 2}, {"pilot", "OLD"}}, json{{"version", 4}, {"pilot", "NEW"}, {"x", 1}},
                            json{{"pilot", "NOV"}}}) {
        SCOPED_TRACE(doc.dump());
        fs::remove(dir / ChronoSaveManager::DAMAGED_COPY);
        write_doc(doc);
        LogCapture logs;
        auto save = open();
        EXPECT_EQ(save->data["pilot"], "AAA") << "another version's file is not read";
        EXPECT_EQ(logs.count("is from another version of the game and was not loaded"), 1) << logs.all();
        save->add_rewind();
        std::ifstream copy(dir / ChronoSaveManager::DAMAGED_COPY, std::ios::binary);
        std::stringstream ss;
        ss << copy.rdbuf();
        EXPECT_EQ(ss.str(), doc.dump(2));
        EXPECT_EQ(read_doc()["version"], 3);
    }
}

TEST_F(SaveSharing, AFileBeyondTheSizeLimitIsRefusedUntouchedWithoutBeingRead) {
    std::string huge = "{\"version\": 3, \"pilot\": \"BIG\", \"junk\": \"";
    huge.append(size_t(SaveFiles::MAX_READ_BYTES), 'x');
    huge += "\"}";
    write_text(huge);
    LogCapture logs;
    auto save = open();
    EXPECT_EQ(save->data["pilot"], "AAA");
    EXPECT_TRUE(save->saving_refused());
    EXPECT_EQ(logs.count("is larger than 16 MB"), 1) << logs.all();
    save->add_rewind();
    EXPECT_EQ(fs::file_size(save_file()), huge.size());
    EXPECT_FALSE(fs::exists(dir / ChronoSaveManager::DAMAGED_COPY)) << "refused, not damaged: nothing to copy";
}

TEST_F(SaveSharing, AScratchFolderGoesWithItsOwnerAndAKilledOnesIsSweptByTheNext) {
    fs::path made;
    {
        ScratchFolder a(dir);
        made = a.path();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.parent_path(), dir);
        ScratchFolder b(dir);  // a second run at the same time leaves the first one's alone
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_NE(b.path(), made);
    }
    EXPECT_FALSE(fs::exists(made));
    // A killed run's folder: no one holds its lock any more.
    const fs::path abandoned = dir / (std::string(ScratchFolder::PREFIX) + "dead01");
    ASSERT_TRUE(kel::test::write_file(abandoned / ChronoSaveManager::SAVE_FILE, "{not json at all!!!"));
    // One killed while it was being made, and one being made right now (no lock file yet).
    const fs::path half_made = dir / "gates-new-dead02", being_made = dir / "gates-new-live03";
    ASSERT_TRUE(kel::test::write_file(half_made / "owner.lock", ""));
    fs::create_directory(being_made);
    ScratchFolder c(dir);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::exists(half_made));
    EXPECT_TRUE(fs::exists(being_made));
    EXPECT_TRUE(fs::is_directory(c.path()));
}

} // namespace
} // namespace kel::game::test
