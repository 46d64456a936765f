// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/history_model.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "app/targets.h"
#include "app/ui/plain_text.h"
#include "history/ui/history_job.h"

namespace corvane {

namespace {

// Takes the length from the string itself rather than scanning for a terminator.
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text in fewer rows than this is looked up through the search index.
constexpr std::int64_t kFewMatches = 1000;

}  // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

// The counts still running are children: their threads are waited for here.
HistoryModel::~HistoryModel() = default;

// Everything is dropped between beginResetModel and endResetModel, so the view never sees a mix of
// the old and new filter's rows. Each reset takes a new generation, so a count still running for
// an earlier filter is ignored when it arrives.
void HistoryModel::reset(HistoryStore* store, const HistoryFilter& filter) {
    beginResetModel();
    store_ = store;
    filter_ = filter;
    // fewMatches is decided only from this filter's own count in countArrived; refresh passes
    // filter_ back in, and it would otherwise carry the previous count's choice.
    filter_.fewMatches = false;
    pages_.clear();
    rows_ = 0;
    atEnd_ = true;
    total_.reset();
    counting_ = false;
    const std::uint64_t generation = ++generation_;
    if (store_ != nullptr) {
        // A text search waits for its count, which says whether to look the rows up through
        // the search index; any other filter shows its first page at once, newest first.
        if (filter_.text.empty()) {
            std::vector<HistoryEntry> first = store_->list(filter_, kPageRows);
            rows_ = static_cast<int>(first.size());
            // A first page shorter than kPageRows holds every row: 100 rows gives atEnd_ true and
            // a total of 100 with no counting thread.
            atEnd_ = rows_ < kPageRows;
            if (rows_ > 0) pages_.emplace(0, std::move(first));
        }
        // A text search always counts, even though no rows were read for it yet: rows_ stays 0
        // until the count says how many there are and whether to use the index.
        if (atEnd_ && filter_.text.empty()) {
            total_ = rows_;
        } else {
            counting_ = true;
            // The job is a child of the model, so destroying the model destroys the job, which
            // cancels it and waits. The job is freed with deleteLater because it is the sender of
            // the signal being handled.
            auto* job = new HistoryJob(this);
            connect(job, &HistoryJob::finished, this,
                    [this, job, generation](const HistoryJobResult& result) {
                        job->deleteLater();
                        countArrived(generation, result.ok, result.rows);
                    });
            // The filter is copied into the work, as filter_ may change before the thread reads
            // it. The cancel flag goes unused because the count is one call.
            job->start(store_->path(), HistoryAccess::Read, {},
                       [filter = filter_](HistoryStore& jobStore, const std::atomic<bool>&) {
                           HistoryJobResult result;
                           const std::optional<std::int64_t> n = jobStore.count(filter);
                           result.ok = n.has_value();
                           result.rows = n.value_or(0);
                           if (!n) result.error = jobStore.lastError();
                           return result;
                       });
        }
    }
    endResetModel();
}

// On success the view's rows jump to the full count and atEnd_ stops fetchMore; rows past the
// cached pages are then read on demand through page(). On failure total_ stays empty and rows_ and
// atEnd_ are left as fetching made them, so scrolling keeps fetching. counted is emitted either
// way.
void HistoryModel::countArrived(std::uint64_t generation, bool ok, std::int64_t rows) {
    // A count for a filter since left behind.
    if (generation != generation_) return;
    counting_ = false;
    if (ok) {
        total_ = rows;
        // For example 40 matches for a text gives true, and every later page read for this filter
        // goes through the search index.
        filter_.fewMatches = !filter_.text.empty() && rows < kFewMatches;
        // The view's rows stop at what a QAbstractItemModel can number.
        const int all =
            static_cast<int>(std::min<std::int64_t>(rows, std::numeric_limits<int>::max()));
        atEnd_ = true;
        if (all > rows_) {
            beginInsertRows({}, rows_, all - 1);
            rows_ = all;
            endInsertRows();
        } else if (all < rows_) {
            // Another program deleted rows since the first page was read.
            beginRemoveRows({}, all, rows_ - 1);
            rows_ = all;
            endRemoveRows();
        }
    }
    emit counted();
}

// pages_ is mutable, so this const lookup can fill the cache. A page is read by keyset from the
// previous page's last row when that page is cached and full; otherwise by offset from the nearer
// end. With rows_ 10000 and index 38: start 9728, end 9984, and 16 rows lie past end, so 256 rows
// are read oldest first, skipping 16, then reversed. Index 39 reads 16 rows with no skip.
const std::vector<HistoryEntry>* HistoryModel::page(int index) const {
    if (auto it = pages_.find(index); it != pages_.end()) return &it->second;
    if (store_ == nullptr) return nullptr;
    std::vector<HistoryEntry> rows;
    const auto before = pages_.find(index - 1);
    // A previous page shorter than kPageRows ended the rows, so there is no boundary to continue
    // from.
    if (before != pages_.end() && before->second.size() == static_cast<std::size_t>(kPageRows)) {
        const HistoryEntry& last = before->second.back();
        rows = store_->list(filter_, kPageRows, HistoryCursor{last.timeUtcMs, last.id});
    } else {
        const std::int64_t start = std::int64_t{index} * kPageRows;
        const std::int64_t end = std::min<std::int64_t>(start + kPageRows, rows_);
        // An index past the last row yields no page.
        if (start >= end) return nullptr;
        if (start <= rows_ - end) {
            rows = store_->list(filter_, kPageRows, std::nullopt, false, false,
                                static_cast<std::size_t>(start));
        } else {
            // Nearer the oldest row: counted from that end, oldest first, and turned round.
            rows = store_->list(filter_, static_cast<std::size_t>(end - start), std::nullopt, false,
                                true, static_cast<std::size_t>(rows_ - end));
            std::reverse(rows.begin(), rows.end());
        }
    }
    // Only erase invalidates map elements, so a pointer returned by an earlier call stays valid
    // unless its page is the one evicted here; callers use an entry before asking for another
    // page.
    if (pages_.size() >= kCachedPages) {
        auto farthest = std::max_element(pages_.begin(), pages_.end(), [index](auto& a, auto& b) {
            return std::abs(a.first - index) < std::abs(b.first - index);
        });
        pages_.erase(farthest);
    }
    return &pages_.emplace(index, std::move(rows)).first->second;
}

// Row 600, for example, is entry 88 of page 2. The size check covers a page that came back shorter
// than expected because rows were deleted meanwhile.
const HistoryEntry* HistoryModel::entry(int row) const {
    if (row < 0 || row >= rows_) return nullptr;
    const std::vector<HistoryEntry>* rows = page(row / kPageRows);
    const auto at = static_cast<std::size_t>(row % kPageRows);
    return rows != nullptr && at < rows->size() ? &(*rows)[at] : nullptr;
}

// Only cached pages are searched, so -1 means not cached, not absent from the filter's rows.
int HistoryModel::cachedRowOf(std::int64_t id) const {
    for (const auto& [index, rows] : pages_) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id == id) return index * kPageRows + static_cast<int>(i);
        }
    }
    return -1;
}

void HistoryModel::setNameCaption(const QString& caption) {
    if (caption == nameCaption_) return;
    nameCaption_ = caption;
    // Only the monitor name section's caption changes, so only that section is announced.
    emit headerDataChanged(Qt::Horizontal, kMonitorName, kMonitorName);
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::ToolTipRole) {
        // The cell's text, whatever a key, a file name or a port put into it.
        const QVariant shown = data(index, Qt::DisplayRole);
        return shown.isValid() ? QVariant(PlainToolTip(shown.toString())) : QVariant();
    }
    if (role != Qt::DisplayRole) return {};
    const HistoryEntry* e = entry(index.row());
    if (e == nullptr) return {};
    switch (index.column()) {
        case kTime:
            return Utf8(HistoryLocalTimeText(e->timeUtcMs));
        case kOperation:
            return Utf8(std::string(HistoryOperationName(e->operation)));
        case kResult:
            return Utf8(e->resultText);
        case kTarget:
            return Utf8(TargetName(e->targetModel, e->targetType));
        case kKeyFile:
            return Utf8(e->keyFile);
        case kMonitorId:
            return Utf8(e->monitorId);
        case kMonitorName:
            return Utf8(e->monitorName);
        case kRun:
            // A run shows as run number and place, for example "12 / 3"; rows without a run number
            // show nothing.
            return e->runNumber > 0 ? QStringLiteral("%1 / %2").arg(e->runNumber).arg(e->runPlace)
                                    : QString();
        case kPort:
            return Utf8(e->port);
        case kFirmware:
            return Utf8(e->firmware);
        default:
            return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeaders[kColumnCount] = {
        "Time",       "Operation",    "Result",    "Target", "Key File",
        "Monitor ID", "Monitor Name", "Run / Key", "Port",   "Firmware"};
    // The range check comes before indexing kHeaders.
    if (section < 0 || section >= kColumnCount) return {};
    if (section == kMonitorName) return nameCaption_;
    return QString::fromLatin1(kHeaders[section]);
}

bool HistoryModel::canFetchMore(const QModelIndex& parent) const {
    // Only the top level fetches, and only until the rows are known to end.
    return !parent.isValid() && !atEnd_;
}

void HistoryModel::fetchMore(const QModelIndex& parent) {
    // While the rows are counted: the next page past the last one the view has.
    if (parent.isValid() || atEnd_ || store_ == nullptr) return;
    // Until the count arrives rows_ grows a whole page at a time, so rows_ 512 gives index 2,
    // continued from page 1's last row. If that page was evicted or is empty, nothing is fetched.
    const int index = rows_ / kPageRows;
    const auto before = pages_.find(index - 1);
    if (before == pages_.end() || before->second.empty()) return;
    const HistoryEntry& last = before->second.back();
    std::vector<HistoryEntry> rows =
        store_->list(filter_, kPageRows, HistoryCursor{last.timeUtcMs, last.id});
    // A short or empty page marks the end; an empty one adds no rows.
    atEnd_ = rows.size() < static_cast<std::size_t>(kPageRows);
    if (rows.empty()) return;
    beginInsertRows({}, rows_, rows_ + static_cast<int>(rows.size()) - 1);
    rows_ += static_cast<int>(rows.size());
    pages_[index] = std::move(rows);
    endInsertRows();
}

}  // namespace corvane
