/*
 * Waits without blocking the event queue: DelayMs runs a local event loop until a single-shot
 * timer ends it, and WaitUntil runs one until its condition holds or its deadline passes, checking
 * every 10 ms.
 */
#include "app/ui/wait.h"

#include <QEventLoop>
#include <QTimer>

namespace corvane {

void DelayMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms < 0 ? 0 : ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    if (condition()) return true;
    QEventLoop loop;
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) loop.quit();
    });
    deadline.start(timeoutMs < 0 ? 0 : timeoutMs);
    poll.start(10);
    loop.exec();
    // A condition that turns true just as the deadline fires still counts as met.
    return !timedOut || condition();
}

}  // namespace corvane
