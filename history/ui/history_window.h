// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>

#include "app/targets.h"
#include "app/ui/window_contract.h"
#include "history/history_store.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace corvane {

class HistoryJob;
class HistoryModel;
class KeyHistory;
struct HistoryJobResult;

// frmHistory: the key operations recorded, newest first, filtered by date range, operation,
// result, target, production run and a text (key file name, monitor ID or name). A row's image
// opens as a new unsaved image, is compared with the image under edit, or saved as a key file;
// the rows the filter shows export as CSV.
class HistoryWindow : public QWidget, public WindowContract {
    Q_OBJECT
  public:
    explicit HistoryWindow(KeyHistory& history, QWidget* parent = nullptr);

    HistoryModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    // The last column's own width (the view stretches it over what is left).
    int lastColumnWidth() const { return lastColumnWidth_; }
    // The filter the controls make.
    HistoryFilter currentFilter() const;
    // Reads the rows again with the current filter.
    void applyFilter();
    // The entry of the current row, with its image; nullopt when no row is chosen.
    std::optional<HistoryEntry> currentEntry();

    void cmdOpen_Click();
    void cmdCompare_Click();
    void cmdSaveKey_Click();
    void cmdExport_Click();
    void cmdClear_Click();
    void cmdShowRun_Click();

    // A prune, clear or export is under way on its own thread.
    bool isBusy() const;

  private:
    // Runs work on the job's thread, saying what is under way; done() takes the result in
    // this thread.
    void startJob(const QString& underWay, HistoryAccess access, const HistoryRetention& retention,
                  std::function<HistoryJobResult(HistoryStore&, const std::atomic<bool>&)> work,
                  std::function<void(const HistoryJobResult&)> done);
    void jobFinished(const HistoryJobResult& result);
    void updateButtons();
    void updateCount();
    void keepChanged();
    void showRetention(const HistoryRetention& retention);
    void refreshIfChanged();
    // Chooses again the row chosen before the rows were read again, once it is among them.
    void selectChosen();

    KeyHistory& history_;
    HistoryModel* model_;
    QTableView* view_;
    QCheckBox* chkSince_;
    QDateEdit* dtpSince_;
    QCheckBox* chkUntil_;
    QDateEdit* dtpUntil_;
    QComboBox* cmbOperation_;
    QComboBox* cmbResult_;
    QComboBox* cmbTarget_;
    QLineEdit* txtSearch_;
    QLineEdit* txtRun_;
    QLabel* lblCount_;
    QComboBox* cmbKeep_;
    QSpinBox* spnKeep_;
    QPushButton* cmdOpen_;
    QPushButton* cmdCompare_;
    QPushButton* cmdSaveKey_;
    QPushButton* cmdShowRun_;
    QPushButton* cmdExport_;
    QPushButton* cmdClear_;
    QLabel* lblJob_;
    HistoryJob* job_;
    std::function<void(const HistoryJobResult&)> jobDone_;
    QTimer* filterTimer_;
    QCheckBox* chkExportImages_;
    std::int64_t seenVersion_ = -1;
    int lastColumnWidth_ = 0;
    std::int64_t chosenId_ = 0;
    int chosenRow_ = 0;
    int chosenColumn_ = 0;
};

// What the history calls the column of monitor names for a target family: the caption of the
// unit data box its texts come from.
QString HistoryNameCaption(Family family);

// File > History...: shows frmHistory in the main window's window area.
HistoryWindow* ShowHistoryWindow(KeyHistory& history);

}  // namespace corvane
