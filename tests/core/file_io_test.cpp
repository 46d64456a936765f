// SPDX-License-Identifier: GPL-3.0-or-later
// The one file writer, where a save meets the threads of a program: the signals that end a
// program are held in every thread, not only the one that saves.
#include "keyimage/file_io.h"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

bool HoldsTemporaryFile(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir))
        if (std::string(entry->d_name).rfind(".corvane-", 0) == 0) found = true;
    closedir(dir);
    return found;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// In a child process, one thread saves a large file while another, seeing the temporary file,
// sends the program SIGTERM. The signal reaches a thread other than the saving one; it must
// still end the program without a temporary file left, and the target keeps its old contents.
// The child answers 3 when the save was over before the temporary file was seen.
TEST(FileWriter, TerminationSignalToAnotherThreadLeavesNoTemporaryFile) {
    std::string folder = (fs::temp_directory_path() / "corvane-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string target = folder + "/kept.key";
    std::ofstream(target) << "old contents";

    const pid_t pid = fork();
    if (pid == 0) {
        const std::vector<std::uint8_t> data(64u << 20, 0x41);
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::atomic<bool> done{false};
            std::thread watcher([&] {
                while (!done.load()) {
                    if (HoldsTemporaryFile(folder)) {
                        kill(getpid(), SIGTERM);
                        for (;;) pause();
                    }
                }
            });
            const std::string error = WriteOutputFile(target, data.data(), data.size());
            done = true;
            watcher.join();
            if (!error.empty()) _exit(4);
        }
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const bool missed = WIFEXITED(status) && WEXITSTATUS(status) == 3;
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    EXPECT_FALSE(HoldsTemporaryFile(folder));
    // Old, or whole where the signal came just after the rename.
    const std::string kept = Contents(target);
    EXPECT_TRUE(kept == "old contents" || kept.size() == (64u << 20)) << kept.size();
    fs::remove_all(folder);
    if (missed) GTEST_SKIP() << "every save ended before its temporary file was seen";
    EXPECT_TRUE(killed) << "status " << status;
}

}  // namespace
}  // namespace corvane
