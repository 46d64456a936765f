#include "history/ui/history_model.h"

#include "app/targets.h"
#include "app/ui/plain_text.h"

namespace corvane {

namespace {

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

void HistoryModel::reset(HistoryStore* store, const HistoryFilter& filter) {
    beginResetModel();
    store_ = store;
    filter_ = filter;
    rows_.clear();
    atEnd_ = store_ == nullptr;
    total_.reset();
    if (store_ != nullptr) {
        // Counted first: the count reads a narrow index, and tells how to fetch the rows.
        total_ = store_->count(filter_);
        constexpr std::int64_t kFew = 1000;
        filter_.fewMatches = !filter_.text.empty() && total_ && *total_ < kFew;
        if (total_ == 0) atEnd_ = true;
    }
    endResetModel();
    // The first page at once: a view that is not shown yet asks for nothing.
    if (canFetchMore()) fetchMore();
}

const HistoryEntry* HistoryModel::entry(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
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
    const HistoryEntry* e = entry(index.row());
    if (e == nullptr || role != Qt::DisplayRole) return {};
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
    if (section < 0 || section >= kColumnCount) return {};
    return QString::fromLatin1(kHeaders[section]);
}

bool HistoryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !atEnd_;
}

void HistoryModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || atEnd_ || store_ == nullptr) return;
    std::optional<HistoryCursor> after;
    if (!rows_.empty()) after = HistoryCursor{rows_.back().timeUtcMs, rows_.back().id};
    std::vector<HistoryEntry> page = store_->list(filter_, kPageRows, after);
    atEnd_ = page.size() < static_cast<std::size_t>(kPageRows);
    if (page.empty()) return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(page.begin()),
                 std::make_move_iterator(page.end()));
    endInsertRows();
}

}  // namespace corvane
