// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "history/history_store.h"

namespace corvane {

// The rows of the history window, newest first. How many rows the filter finds is counted on a
// thread of its own, so a filter change never waits for it: until the count is known the view
// fetches pages as it scrolls down; once it is known the model has every row, and reads the
// page around a row when the view asks for it. A page next to a cached one is read by keyset
// paging from its boundary; a page far from every cached one (a jump, Ctrl+End) by OFFSET over
// the time index, counted from the nearer end of the history, which skips index entries
// without reading the rows.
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
    // Pages kept; those farthest from the one read go first.
    static constexpr std::size_t kCachedPages = 64;

    explicit HistoryModel(QObject* parent = nullptr);
    ~HistoryModel() override;

    // Starts over with a store (may be nullptr) and a filter.
    void reset(HistoryStore* store, const HistoryFilter& filter);
    void refresh() { reset(store_, filter_); }
    const HistoryFilter& filter() const { return filter_; }
    // The row's entry, its page read when needed; nullptr past the rows.
    const HistoryEntry* entry(int row) const;
    // How many rows the filter finds; nullopt while they are counted or when they cannot be.
    std::optional<std::int64_t> total() const { return total_; }
    bool isCounting() const { return counting_; }
    // The id's row among the cached pages; -1 when none holds it.
    int cachedRowOf(std::int64_t id) const;
    // What the column of monitor names is called: the caption of the unit data box it shows
    // ("User ID" where the target's form calls it so).
    void setNameCaption(const QString& caption);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

  signals:
    // The count is known (or could not be read).
    void counted();

  private:
    const std::vector<HistoryEntry>* page(int index) const;
    void countArrived(std::uint64_t generation, bool ok, std::int64_t rows);

    HistoryStore* store_ = nullptr;
    HistoryFilter filter_;
    mutable std::map<int, std::vector<HistoryEntry>> pages_;
    int rows_ = 0;  // the rows the view has
    bool atEnd_ = true;
    bool counting_ = false;
    std::optional<std::int64_t> total_;
    std::uint64_t generation_ = 0;
    QString nameCaption_ = QStringLiteral("Monitor Name");
};

}  // namespace corvane
