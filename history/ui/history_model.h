#pragma once

#include <QAbstractTableModel>

#include <optional>
#include <vector>

#include "history/history_store.h"

namespace corvane {

// The rows of the history window, newest first, fetched a page at a time as the view scrolls
// down, so a window on a long history opens as fast as on a short one.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        kTime,
        kOperation,
        kResult,
        kTarget,
        kKeyFile,
        kMonitorId,
        kMonitorName,
        kRun,
        kPort,
        kFirmware,
        kColumnCount
    };
    static constexpr int kPageRows = 256;

    explicit HistoryModel(QObject* parent = nullptr);

    // Starts over with a store (may be nullptr) and a filter.
    void reset(HistoryStore* store, const HistoryFilter& filter);
    void refresh() { reset(store_, filter_); }
    const HistoryFilter& filter() const { return filter_; }
    const HistoryEntry* entry(int row) const;
    // How many rows the filter finds (not only those fetched); nullopt when it cannot be read.
    std::optional<std::int64_t> total() const { return total_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

  private:
    HistoryStore* store_ = nullptr;
    HistoryFilter filter_;
    std::vector<HistoryEntry> rows_;
    bool atEnd_ = true;
    std::optional<std::int64_t> total_;
};

}  // namespace corvane
