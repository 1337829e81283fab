// Save files that cannot be read, are no regular files, are damaged, or have
// links planted beside them: the game never blocks on them, never writes over
// a file it could not read, keeps a copy of a damaged one, and never writes
// through a link.
#include "SaveFixture.h"

#include "engine/core/Log.h"
#include "game/progress/SaveFiles.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kel::game::test {
namespace {

// The real file system, except that reading the save file or creating the
// damaged copy can be made to fail.
class FailingFiles final : public SaveFiles {
public:
    int read_error = 0;    ///< errno that reading the save file reports
    int create_error = 0;  ///< errno that creating the damaged copy reports

    FileRead read(const fs::path& path) override {
        if (read_error == 0) return real().read(path);
        FileRead out;
        out.status = FileRead::Status::FAILED;
        out.error = read_error;
        return out;
    }
    int create(const fs::path& path, int& handle) override {
        if (create_error != 0 && path.filename() == ChronoSaveManager::DAMAGED_COPY) return create_error;
        return real().create(path, handle);
    }
    int write(int handle, std::string_view bytes) override { return real().write(handle, bytes); }
    int sync(int handle) override { return real().sync(handle); }
    int close(int handle) override { return real().close(handle); }
    int rename(const fs::path& from, const fs::path& to) override { return real().rename(from, to); }
    int sync_dir(const fs::path& dir) override { return real().sync_dir(dir); }
    void remove(const fs::path& path) override { real().remove(path); }

private:
    static SaveFiles& real() { return real_save_files(); }
};

// Should the code under test block opening a FIFO, this opens the other end
// after a while (and holds it open until finish) so the test fails instead
// of hanging.
class FifoRescue {
public:
    FifoRescue(fs::path fifo, int flags) : _thread([this, fifo, flags] {
        for (int i = 0; i < 300 && !_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!_done) _fd = ::open(fifo.c_str(), flags | O_NONBLOCK);
    }) {}
    ~FifoRescue() { finish(); }
    /// True when the code under test had to be rescued.
    bool finish() {
        _done = true;
        if (_thread.joinable()) _thread.join();
        if (_fd >= 0) ::close(_fd);
        const bool rescued = _fd >= 0;
        _fd = -1;
        return rescued;
    }

private:
    std::atomic<bool> _done{false};
    std::atomic<int> _fd{-1};
    std::thread _thread;
};

json progress() {
    return {{"version", 3},
            {"sector_stars", {{"0", 3}, {"1", 2}}},
            {"pilot", "ZED"},
            {"rewards", {{"dust", 777}, {"owned", {"kelva", "comet", "gold"}}}}};
}

TEST_F(SaveFixture, UnreadableSaveIsNeverWrittenOver) {
    for (int error : {EACCES, EIO}) {
        SCOPED_TRACE(error);
        write_doc(progress());
        const std::string before = read_text();
        FailingFiles files;
        files.read_error = error;
        LogCapture logs;
        auto save = open(&files);
        EXPECT_EQ(save->data["pilot"], "AAA") << "play goes on from the defaults";
        ASSERT_EQ(logs.lines().size(), 1u) << logs.all();
        EXPECT_EQ(logs.lines()[0].level, LogLevel::WARNING);
        EXPECT_NE(logs.lines()[0].text.find(save_file().string()), std::string::npos) << "names the file";
        EXPECT_NE(logs.lines()[0].text.find(std::strerror(error)), std::string::npos);

        save->add_rewind();
        save->select_pilot("QQQ", 1);
        EXPECT_FALSE(save->save_now());
        EXPECT_EQ(logs.lines().size(), 1u) << "warned once: " << logs.all();
        EXPECT_EQ(read_text(), before) << "the player's progress is still on disk";
        EXPECT_FALSE(fs::exists(temp_file()));
    }

    // The real thing, where permissions apply (not to root).
    if (::geteuid() != 0) {
        write_doc(progress());
        fs::permissions(save_file(), fs::perms::none);
        LogCapture logs;
        auto save = open();
        save->add_rewind();
        fs::permissions(save_file(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(logs.count("cannot be read"), 1) << logs.all();
        EXPECT_EQ(read_doc(), progress());
    }
}

TEST_F(SaveFixture, SpecialFilesAreRefusedWithoutBlocking) {
    // A folder or a FIFO where the save file should be.
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        fs::remove_all(save_file());
        ASSERT_EQ(fifo ? ::mkfifo(save_file().c_str(), 0600) : ::mkdir(save_file().c_str(), 0700), 0);
        LogCapture logs;
        FifoRescue rescue(save_file(), O_WRONLY);
        auto save = open();
        EXPECT_FALSE(rescue.finish()) << "loading blocked on the FIFO";
        EXPECT_EQ(logs.count("is not a regular file"), 1) << logs.all();
        EXPECT_TRUE(logs.contains(save_file().string()));
        save->add_rewind();
        EXPECT_EQ(logs.lines().size(), 1u) << logs.all();
        EXPECT_EQ(fs::status(save_file()).type(), fifo ? fs::file_type::fifo : fs::file_type::directory)
            << "left alone";
    }

    // A FIFO where the temporary file goes: removed, then the save goes through.
    fs::remove_all(save_file());
    write_doc(progress());
    ASSERT_EQ(::mkfifo(temp_file().c_str(), 0600), 0);
    auto save = open();
    FifoRescue rescue(temp_file(), O_RDONLY);
    save->add_rewind();
    EXPECT_FALSE(rescue.finish()) << "saving blocked on the FIFO";
    EXPECT_TRUE(fs::is_regular_file(save_file()));
    EXPECT_EQ(read_doc()["total_rewinds"], 1);
    EXPECT_EQ(read_doc()["pilot"], "ZED");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp_file())));
}

TEST_F(SaveFixture, PlantedLinksAreNeverWrittenThrough) {
    // A link at the temporary file (or at the damaged copy) pointing at a
    // file of the player's that the game must never overwrite.
    const fs::path victim = dir / "victim.txt";
    ASSERT_TRUE(kel::test::write_file(victim, "precious"));
    fs::create_symlink(victim, temp_file());
    write_doc(progress());
    auto save = open();
    EXPECT_TRUE(save->save_now());
    EXPECT_EQ(read_doc(), save->data);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save_file())));

    fs::create_symlink(victim, dir / ChronoSaveManager::DAMAGED_COPY);
    write_text("{damaged");
    LogCapture logs;
    open();
    EXPECT_TRUE(logs.contains("a copy is kept")) << logs.all();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / ChronoSaveManager::DAMAGED_COPY)));

    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "precious");
}

TEST_F(SaveFixture, DamagedSaveKeepsOneCopy) {
    const std::string full = progress().dump(2);
    for (const std::string& damaged : {std::string("{not json at all!!!"), full.substr(0, full.size() / 2),
                                       std::string("[1, 2, 3]"), std::string()}) {
        SCOPED_TRACE(damaged);
        write_text(damaged);
        LogCapture logs;
        auto save = open();
        EXPECT_EQ(save->data["pilot"], "AAA");
        ASSERT_EQ(logs.lines().size(), 1u) << logs.all();
        const std::string& line = logs.lines()[0].text;
        EXPECT_NE(line.find(save_file().string()), std::string::npos) << line;
        EXPECT_NE(line.find(save->damaged_copy_path().string()), std::string::npos) << line;

        std::ifstream in(save->damaged_copy_path(), std::ios::binary);
        std::string copy((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(copy, damaged);
        EXPECT_EQ(read_text(), damaged) << "untouched until the next save";
        save->add_rewind();
        EXPECT_EQ(read_doc()["total_rewinds"], 1) << "then overwritten, as before";
    }

    // Without a copy, the damaged file is the only one: it is left alone.
    write_text("{damaged");
    FailingFiles files;
    files.create_error = ENOSPC;
    LogCapture logs;
    auto save = open(&files);
    EXPECT_TRUE(logs.contains("cannot be copied")) << logs.all();
    save->add_rewind();
    EXPECT_EQ(read_text(), "{damaged");
}

} // namespace
} // namespace kel::game::test
