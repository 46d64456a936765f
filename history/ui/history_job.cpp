// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/history_job.h"

#include <QMetaObject>

#include <utility>

namespace corvane {

HistoryJob::HistoryJob(QObject* parent) : QObject(parent) {}

HistoryJob::~HistoryJob() {
    cancel();
}

bool HistoryJob::start(const std::string& path, HistoryAccess access,
                       const HistoryRetention& retention, Work work) {
    if (running_) return false;
    join();
    cancel_ = false;
    running_ = true;
    thread_ = std::thread([this, path, access, retention, work = std::move(work)] {
        HistoryJobResult result;
        HistoryStore store;
        if (!store.open(path, access)) {
            result.ok = false;
            result.error = store.lastError();
        } else {
            store.setRetention(retention);
            result = work(store, cancel_);
        }
        result.cancelled = cancel_;
        // Delivered through the owner's event loop; dropped with the job when it is destroyed
        // first (the destructor has then waited for this thread).
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)] {
                join();
                running_ = false;
                emit finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void HistoryJob::cancel() {
    cancel_ = true;
    join();
    running_ = false;
}

void HistoryJob::join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace corvane
