// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every window test. Qt Test watches each test function from a thread of its own
// ("QtTest Watchdog"), and Qt's global thread pool runs work on threads of its own ("Thread
// (pooled)"). Their QThreads are waited for before the program ends, but such a thread may
// still be in its thread-exit cleanup, which releases the thread's data, when the program
// ends; the leak check at exit then reports that data as lost now and then. This object's
// destructor runs after main and before the leak check, and waits (at most two seconds) until
// the main thread is the only one left.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

bool OtherThreadsAlive() {
    const std::string self = std::to_string(getpid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (task.path().filename() != self) return true;
    }
    return false;
}

struct ThreadExitWait {
    ThreadExitWait() = default;
    ThreadExitWait(const ThreadExitWait&) = delete;
    ThreadExitWait& operator=(const ThreadExitWait&) = delete;
    ~ThreadExitWait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (OtherThreadsAlive() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

const ThreadExitWait gThreadExitWait;

}  // namespace
