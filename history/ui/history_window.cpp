// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/history_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "app/targets.h"
#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/file_save.h"
#include "app/ui/main_window.h"
#include "app/ui/plain_text.h"
#include "app/version.h"
#include "history/ui/history_job.h"
#include "history/ui/history_model.h"
#include "history/ui/history_settings.h"
#include "history/ui/key_history.h"
#include "keyimage/ui/key_file_commands.h"
#include "reports/ui/compare_commands.h"

namespace corvane {

namespace {

// Typing waits this long for the next key before the rows are read again.
constexpr int kTypingPauseMs = 150;
// How often the window looks whether another program has recorded.
constexpr int kOtherProgramsPollMs = 2000;

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Local midnight at the start of the date, as milliseconds since the epoch.
std::int64_t LocalDayStartMs(const QDate& date) {
    return date.startOfDay().toMSecsSinceEpoch();
}

// The buddy lets the caption's & mnemonic move focus to the widget it labels.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Clears the history or applies the store's retention, in the store's short transactions,
// stopping between them when asked; rows says how many went.
HistoryJobResult DeleteRows(HistoryStore& store, const std::atomic<bool>& cancel, bool everything) {
    HistoryJobResult result;
    // A count that fails is taken as 0 here.
    const std::int64_t before = store.count({}).value_or(0);
    const HistoryProgress progress = [&cancel](std::int64_t) { return !cancel; };
    result.ok = everything ? store.clear(progress) : store.prune(progress);
    if (!result.ok) result.error = store.lastError();
    // Other programs may record meanwhile; the difference is what this work removed.
    result.rows = std::max<std::int64_t>(0, before - store.count({}).value_or(before));
    return result;
}

}  // namespace

// Builds the filter row, the table, the row and list buttons and the retention controls, wires
// every change to applyFilter or a command, and reads the first rows at the end. One HistoryJob
// serves every long task of the window.
HistoryWindow::HistoryWindow(KeyHistory& history, QWidget* parent)
    : QWidget(parent), history_(history) {
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("Key History"));

    chkSince_ = new QCheckBox(QStringLiteral("Fro&m"), this);
    chkSince_->setObjectName(QStringLiteral("chkSince"));
    // The From date starts a month back but filters nothing until its box is ticked.
    dtpSince_ = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    dtpSince_->setObjectName(QStringLiteral("dtpSince"));
    dtpSince_->setAccessibleName(QStringLiteral("From date"));
    dtpSince_->setCalendarPopup(true);
    dtpSince_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    chkUntil_ = new QCheckBox(QStringLiteral("&To"), this);
    chkUntil_->setObjectName(QStringLiteral("chkUntil"));
    dtpUntil_ = new QDateEdit(QDate::currentDate(), this);
    dtpUntil_->setObjectName(QStringLiteral("dtpUntil"));
    dtpUntil_->setAccessibleName(QStringLiteral("To date"));
    dtpUntil_->setCalendarPopup(true);
    dtpUntil_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));

    cmbOperation_ = new QComboBox(this);
    cmbOperation_->setObjectName(QStringLiteral("cmbOperation"));
    cmbOperation_->setAccessibleName(QStringLiteral("Operation"));
    cmbOperation_->addItem(QStringLiteral("All"));
    // Each item carries the operation's number as data; "All" at index 0 has none, which is why
    // currentFilter tests the index.
    for (const HistoryOperation op : kHistoryOperations)
        cmbOperation_->addItem(Utf8(std::string(HistoryOperationName(op))), static_cast<int>(op));
    // "write" finds every write to a key; production writes alone have their own item.
    cmbOperation_->setItemText(cmbOperation_->findData(static_cast<int>(HistoryOperation::Write)),
                               QStringLiteral("write (also production)"));

    cmbResult_ = new QComboBox(this);
    cmbResult_->setObjectName(QStringLiteral("cmbResult"));
    cmbResult_->setAccessibleName(QStringLiteral("Result"));
    cmbResult_->addItem(QStringLiteral("All"));
    cmbResult_->addItem(QStringLiteral("OK"), 1);
    cmbResult_->addItem(QStringLiteral("Failed"), 0);

    cmbTarget_ = new QComboBox(this);
    cmbTarget_->setObjectName(QStringLiteral("cmbTarget"));
    cmbTarget_->setAccessibleName(QStringLiteral("Target"));
    cmbTarget_->addItem(QStringLiteral("All"));
    for (const TargetEntry& t : ModelTable()) {
        const QString name = Utf8(std::string(t.displayName));
        // Table entries sharing a display name get one item, carrying the first such entry's model
        // id.
        if (cmbTarget_->findText(name) < 0) cmbTarget_->addItem(name, int{t.id.model});
    }

    txtSearch_ = new QLineEdit(this);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setAccessibleName(QStringLiteral("Search text"));
    txtSearch_->setPlaceholderText(QStringLiteral("key file, monitor ID or name"));
    txtSearch_->setClearButtonEnabled(true);

    txtRun_ = new QLineEdit(this);
    txtRun_->setObjectName(QStringLiteral("txtRun"));
    txtRun_->setAccessibleName(QStringLiteral("Production run"));
    txtRun_->setValidator(new QIntValidator(1, 999999999, txtRun_));
    txtRun_->setMaximumWidth(90);

    auto* dates = new QHBoxLayout;
    dates->addWidget(chkSince_);
    dates->addWidget(dtpSince_);
    dates->addWidget(chkUntil_);
    dates->addWidget(dtpUntil_);
    dates->addSpacing(12);
    dates->addWidget(Caption(QStringLiteral("&Operation"), cmbOperation_, this));
    dates->addWidget(cmbOperation_);
    dates->addWidget(Caption(QStringLiteral("&Result"), cmbResult_, this));
    dates->addWidget(cmbResult_);
    dates->addWidget(Caption(QStringLiteral("T&arget"), cmbTarget_, this));
    dates->addWidget(cmbTarget_);
    dates->addStretch();
    auto* texts = new QHBoxLayout;
    texts->addWidget(Caption(QStringLiteral("Sear&ch"), txtSearch_, this));
    texts->addWidget(txtSearch_, 1);
    texts->addWidget(Caption(QStringLiteral("R&un"), txtRun_, this));
    texts->addWidget(txtRun_);
    auto* filters = new QVBoxLayout;
    filters->addLayout(dates);
    filters->addLayout(texts);

    model_ = new HistoryModel(this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("grdHistory"));
    view_->setAccessibleName(QStringLiteral("Key operations"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->hide();
    // Fixed row heights and column widths: measuring rows would read every row of the page.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    const int digit = view_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // In digits: a time, "production write", a result message, a target name, a key file, the
    // monitor texts, "run / key", a port and a firmware, each whole or nearly.
    const int widths[HistoryModel::kColumnCount] = {20, 17, 30, 13, 24, 16, 16, 10, 16, 11};
    for (int c = 0; c < HistoryModel::kColumnCount; ++c)
        view_->setColumnWidth(c, widths[c] * digit);
    // Kept apart because the stretched last section's width changes with the view;
    // ShowHistoryWindow sizes the frame from it.
    lastColumnWidth_ = widths[HistoryModel::kColumnCount - 1] * digit;
    view_->horizontalHeader()->setStretchLastSection(true);

    lblCount_ = MakePlainLabel(new QLabel(this));
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    // "History not available: " and the reason, wrapped rather than cut off.
    lblCount_->setWordWrap(true);
    lblCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    cmdOpen_ = new QPushButton(QStringLiteral("Open as New &Image"), this);
    cmdOpen_->setObjectName(QStringLiteral("cmdOpen"));
    cmdCompare_ = new QPushButton(QStringLiteral("Com&pare with Buffer"), this);
    cmdCompare_->setObjectName(QStringLiteral("cmdCompare"));
    cmdSaveKey_ = new QPushButton(QStringLiteral("Save as &Key File..."), this);
    cmdSaveKey_->setObjectName(QStringLiteral("cmdSaveKey"));
    cmdShowRun_ = new QPushButton(QStringLiteral("Show Whole Ru&n"), this);
    cmdShowRun_->setObjectName(QStringLiteral("cmdShowRun"));
    cmdExport_ = new QPushButton(QStringLiteral("&Export CSV..."), this);
    cmdExport_->setObjectName(QStringLiteral("cmdExport"));
    cmdClear_ = new QPushButton(QStringLiteral("C&lear History..."), this);
    cmdClear_->setObjectName(QStringLiteral("cmdClear"));
    lblJob_ = MakePlainLabel(new QLabel(this));
    lblJob_->setObjectName(QStringLiteral("lblJob"));
    job_ = new HistoryJob(this);
    connect(job_, &HistoryJob::finished, this, &HistoryWindow::jobFinished);

    cmbKeep_ = new QComboBox(this);
    cmbKeep_->setObjectName(QStringLiteral("cmbKeep"));
    cmbKeep_->setAccessibleName(QStringLiteral("Keep"));
    cmbKeep_->addItems({QStringLiteral("Keep everything"), QStringLiteral("Keep the last days:"),
                        QStringLiteral("Keep the last rows:")});
    spnKeep_ = new QSpinBox(this);
    spnKeep_->setObjectName(QStringLiteral("spnKeep"));
    spnKeep_->setAccessibleName(QStringLiteral("How many to keep"));
    // The spin box's upper bound is also the bound showRetention clamps stored row counts to.
    spnKeep_->setRange(1, 10000000);
    // The stored retention is shown before keepChanged is connected, and showRetention blocks
    // signals as well, so opening the window never asks a question.
    showRetention(ReadHistorySettings().retention);
    chkExportImages_ = new QCheckBox(QStringLiteral("Export with ima&ges"), this);
    chkExportImages_->setObjectName(QStringLiteral("chkExportImages"));

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(cmdOpen_);
    rowButtons->addWidget(cmdCompare_);
    rowButtons->addWidget(cmdSaveKey_);
    rowButtons->addWidget(cmdShowRun_);
    rowButtons->addWidget(lblCount_, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(cmdExport_);
    listButtons->addWidget(chkExportImages_);
    listButtons->addWidget(cmdClear_);
    listButtons->addWidget(lblJob_, 1);
    listButtons->addWidget(cmbKeep_);
    listButtons->addWidget(spnKeep_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(view_, 1);
    layout->addLayout(rowButtons);
    layout->addLayout(listButtons);

    filterTimer_ = new QTimer(this);
    filterTimer_->setSingleShot(true);
    filterTimer_->setInterval(kTypingPauseMs);
    connect(filterTimer_, &QTimer::timeout, this, &HistoryWindow::applyFilter);
    // Each key restarts the single-shot timer, so typing "abc" quickly reads the rows once, 150 ms
    // after the c.
    connect(txtSearch_, &QLineEdit::textChanged, filterTimer_, qOverload<>(&QTimer::start));
    connect(txtRun_, &QLineEdit::textChanged, filterTimer_, qOverload<>(&QTimer::start));
    for (QCheckBox* box : {chkSince_, chkUntil_})
        connect(box, &QCheckBox::toggled, this, &HistoryWindow::applyFilter);
    for (QDateEdit* date : {dtpSince_, dtpUntil_})
        connect(date, &QDateEdit::dateChanged, this, &HistoryWindow::applyFilter);
    for (QComboBox* combo : {cmbOperation_, cmbResult_, cmbTarget_})
        connect(combo, &QComboBox::currentIndexChanged, this, &HistoryWindow::applyFilter);
    connect(cmdOpen_, &QPushButton::clicked, this, &HistoryWindow::cmdOpen_Click);
    connect(cmdCompare_, &QPushButton::clicked, this, &HistoryWindow::cmdCompare_Click);
    connect(cmdSaveKey_, &QPushButton::clicked, this, &HistoryWindow::cmdSaveKey_Click);
    connect(cmdShowRun_, &QPushButton::clicked, this, &HistoryWindow::cmdShowRun_Click);
    connect(cmdExport_, &QPushButton::clicked, this, &HistoryWindow::cmdExport_Click);
    connect(cmdClear_, &QPushButton::clicked, this, &HistoryWindow::cmdClear_Click);
    connect(view_, &QTableView::doubleClicked, this, &HistoryWindow::cmdOpen_Click);
    connect(cmbKeep_, &QComboBox::currentIndexChanged, this, &HistoryWindow::keepChanged);
    // editingFinished rather than valueChanged, so stepping through values does not ask a question
    // at each step.
    connect(spnKeep_, &QSpinBox::editingFinished, this, &HistoryWindow::keepChanged);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HistoryWindow::updateButtons);
    connect(model_, &QAbstractItemModel::modelReset, this, &HistoryWindow::updateButtons);
    // The count comes from its own thread; the rows beyond the first page come with it.
    connect(model_, &HistoryModel::counted, this, [this] {
        // The chosen row may lie beyond the first page and be found only now that the model has
        // every row.
        selectChosen();
        updateButtons();
        updateCount();
    });
    // A new row from a key operation shows at the top at once.
    connect(&history_, &KeyHistory::recorded, this, &HistoryWindow::applyFilter);
    // Rows other programs record (corvane-cli, a second window) show as well, and F5 reads the
    // rows again at once.
    auto* poll = new QTimer(this);
    poll->setInterval(kOtherProgramsPollMs);
    // Each tick compares the store's data version and reads the rows again only when it changed.
    connect(poll, &QTimer::timeout, this, &HistoryWindow::refreshIfChanged);
    poll->start();
    auto* refresh = new QAction(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("actRefresh"));
    refresh->setShortcut(QKeySequence::Refresh);
    // F5 works only while focus is inside this window.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, &HistoryWindow::applyFilter);
    addAction(refresh);

    applyFilter();
}

HistoryFilter HistoryWindow::currentFilter() const {
    HistoryFilter f;
    // A From date counts from the start of that local day.
    if (chkSince_->isChecked()) f.sinceUtcMs = LocalDayStartMs(dtpSince_->date());
    // The To bound is the start of the following day, so the whole To day is included.
    if (chkUntil_->isChecked()) f.untilUtcMs = LocalDayStartMs(dtpUntil_->date().addDays(1));
    if (cmbOperation_->currentIndex() > 0) {
        const auto op = static_cast<HistoryOperation>(cmbOperation_->currentData().toInt());
        f.operations = {op};
        if (op == HistoryOperation::Write)
            f.operations.push_back(HistoryOperation::ProductionWrite);
    }
    // The OK item carries 1 and Failed 0.
    if (cmbResult_->currentIndex() > 0) f.ok = cmbResult_->currentData().toInt() == 1;
    if (cmbTarget_->currentIndex() > 0) f.targetModel = cmbTarget_->currentData().toInt();
    f.text = txtSearch_->text().trimmed().toStdString();
    bool ok = false;
    const qlonglong run = txtRun_->text().toLongLong(&ok);
    // An empty or unparsable run text sets no run filter.
    if (ok && run > 0) f.runNumber = run;
    return f;
}

void HistoryWindow::applyFilter() {
    // A typing pause still pending would otherwise read the rows a second time.
    filterTimer_->stop();
    HistoryStore* store = history_.recorder().store();
    // The chosen row stays chosen when the rows are read again (a new row at the top).
    const HistoryEntry* chosen = model_->entry(view_->currentIndex().row());
    if (chosen != nullptr) {
        chosenId_ = chosen->id;
        chosenRow_ = view_->currentIndex().row();
        chosenColumn_ = std::max(0, view_->currentIndex().column());
    }
    // The column of monitor names bears the caption of the unit data box it comes from.
    model_->setNameCaption(HistoryNameCaption(history_.window().state().options.family()));
    // The data version is read after the rows, so the next poll does not read the same rows again.
    model_->reset(store, currentFilter());
    selectChosen();
    if (store != nullptr) seenVersion_ = store->dataVersion();
    updateButtons();
    updateCount();
}

// chosenId_ 0 means nothing waits to be chosen. While the count runs the id is kept, so the
// counted handler tries again once every row is numbered.
void HistoryWindow::selectChosen() {
    if (chosenId_ == 0) return;
    int row = model_->cachedRowOf(chosenId_);
    if (row < 0 && !model_->isCounting()) {
        // Where it was, or a little further down when new rows came in above it: one page read,
        // never a walk through every row.
        for (int r = chosenRow_; r < chosenRow_ + HistoryModel::kPageRows; ++r) {
            const HistoryEntry* e = model_->entry(r);
            if (e == nullptr) break;
            if (e->id == chosenId_) {
                row = r;
                break;
            }
        }
    }
    if (row >= 0) view_->setCurrentIndex(model_->index(row, chosenColumn_));
    // Found, or not among the rows the filter finds.
    if (row >= 0 || !model_->isCounting()) chosenId_ = 0;
}

void HistoryWindow::refreshIfChanged() {
    HistoryStore* store = history_.recorder().store();
    if (store != nullptr && store->dataVersion() != seenVersion_) applyFilter();
}

void HistoryWindow::updateCount() {
    HistoryStore* store = history_.recorder().store();
    if (store == nullptr) {
        lblCount_->setText(QStringLiteral("History not available: ") +
                           Utf8(history_.recorder().lastError()));
        return;
    }
    const std::optional<std::int64_t> n = model_->total();
    // The total when known, a note while counting, and nothing when the count failed.
    lblCount_->setText(n                      ? QStringLiteral("%L1 operations").arg(*n)
                       : model_->isCounting() ? QStringLiteral("Counting the operations...")
                                              : QString());
}

void HistoryWindow::updateButtons() {
    const HistoryEntry* e = model_->entry(view_->currentIndex().row());
    cmdOpen_->setEnabled(e != nullptr);
    cmdCompare_->setEnabled(e != nullptr);
    cmdSaveKey_->setEnabled(e != nullptr);
    // Show Whole Run needs a run number to filter by.
    cmdShowRun_->setEnabled(e != nullptr && e->runNumber > 0);
}

std::optional<HistoryEntry> HistoryWindow::currentEntry() {
    const HistoryEntry* e = model_->entry(view_->currentIndex().row());
    HistoryStore* store = history_.recorder().store();
    if (e == nullptr || store == nullptr) return std::nullopt;
    // The entry is read again from the store by id, and the image the commands use comes from that
    // copy.
    return store->find(e->id);
}

namespace {

// The row's image, or a message why there is none.
std::optional<KeyImage> ImageOf(const std::optional<HistoryEntry>& entry, Dialogs& dialogs) {
    // No row or no store: nothing to say, so no message.
    if (!entry) return std::nullopt;
    if (!entry->image) {
        dialogs.inform(QString::fromUtf8(kProductName),
                       QStringLiteral("This operation holds no key image: the read did not "
                                      "complete."),
                       MessageIcon::Exclamation);
        return std::nullopt;
    }
    return entry->image;
}

QString RowName(const HistoryEntry& e) {
    return QStringLiteral("History #%1 (%2 %3)")
        .arg(e.id)
        .arg(Utf8(std::string(HistoryOperationName(e.operation))),
             Utf8(HistoryLocalTimeText(e.timeUtcMs)));
}

}  // namespace

void HistoryWindow::cmdOpen_Click() {
    MainWindow& main = history_.window();
    const std::optional<HistoryEntry> entry = currentEntry();
    const std::optional<KeyImage> image = ImageOf(entry, main.dialogs());
    // The status message stays for 10 seconds.
    if (image && OpenImageAsNew(main, *image))
        main.statusBar()->showMessage(
            QStringLiteral("Opened %1 as a new image").arg(RowName(*entry)), 10000);
}

void HistoryWindow::cmdCompare_Click() {
    MainWindow& main = history_.window();
    const std::optional<HistoryEntry> entry = currentEntry();
    const std::optional<KeyImage> image = ImageOf(entry, main.dialogs());
    if (image) ShowKeyDifferences(main, *image, RowName(*entry));
}

void HistoryWindow::cmdSaveKey_Click() {
    MainWindow& main = history_.window();
    const std::optional<HistoryEntry> entry = currentEntry();
    const std::optional<KeyImage> image = ImageOf(entry, main.dialogs());
    if (!image) return;
    // The save dialog starts from the key file name the row recorded.
    const QString path = AskKeyFileToSave(main.dialogs(), Utf8(entry->keyFile));
    if (!path.isEmpty()) WriteKeyFile(main.dialogs(), *image, path);
}

void HistoryWindow::cmdShowRun_Click() {
    const HistoryEntry* e = model_->entry(view_->currentIndex().row());
    if (e == nullptr || e->runNumber <= 0) return;
    // Setting the text starts the typing timer; applyFilter reads now and stops it.
    txtRun_->setText(QString::number(e->runNumber));
    applyFilter();
}

void HistoryWindow::cmdExport_Click() {
    MainWindow& main = history_.window();
    HistoryStore* store = history_.recorder().store();
    // Nothing starts while another job runs.
    if (store == nullptr || isBusy()) return;
    const QString chosen = main.dialogs().chooseFile(
        FileRequest::toSave(QStringLiteral("Export History"), QStringLiteral("history.csv"),
                            QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*")));
    if (chosen.isEmpty()) return;
    // The absolute native path is captured for the save and for the message naming it.
    const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    // Every row the filter shows, not only those fetched so far; the images only when asked.
    // The rows are read on the job's thread; the file is written whole here once they are all
    // read, so a cancelled export leaves no file behind.
    const bool images = chkExportImages_->isChecked();
    const HistoryFilter filter = model_->filter();
    startJob(
        QStringLiteral("Exporting the history..."), HistoryAccess::Read, {},
        [filter, images](HistoryStore& jobStore, const std::atomic<bool>& cancel) {
            HistoryJobResult result;
            std::string csv = HistoryCsvHeader(images);
            // The callback returning false stops the walk once cancel is set; rows counts the rows
            // written to the text.
            result.ok = jobStore.forEach(filter, images, [&](const HistoryEntry& e) {
                csv += HistoryCsvRow(e, images);
                ++result.rows;
                return !cancel;
            });
            if (!result.ok) result.error = jobStore.lastError();
            result.bytes = QByteArray(csv.data(), static_cast<qsizetype>(csv.size()));
            return result;
        },
        [this, path](const HistoryJobResult& result) {
            // The file is written only for a successful walk, and the done step is not called when
            // the job failed.
            if (result.ok && SaveFileBytes(history_.window().dialogs(), path, result.bytes)) {
                lblJob_->setText(
                    QStringLiteral("Exported %L1 operations to %2").arg(result.rows).arg(path));
            } else {
                lblJob_->setText(QStringLiteral("Nothing exported"));
            }
        });
}

void HistoryWindow::cmdClear_Click() {
    MainWindow& main = history_.window();
    HistoryStore* store = history_.recorder().store();
    if (store == nullptr) return;
    if (isBusy()) return;
    // The count is only for the question; a count that fails shows 0.
    const std::optional<std::int64_t> n = store->count({});
    if (!main.dialogs().askYesNo(
            main.windowTitle(),
            QStringLiteral("The history holds %L1 key operations.\r\nClearing it removes them "
                           "for good.\r\n\r\nClear the history?")
                .arg(n.value_or(0)))) {
        return;
    }
    startJob(
        QStringLiteral("Clearing the history..."), HistoryAccess::Write, {},
        [](HistoryStore& jobStore, const std::atomic<bool>& cancel) {
            // Write access, as rows are deleted.
            return DeleteRows(jobStore, cancel, /*everything=*/true);
        },
        [this](const HistoryJobResult& result) {
            lblJob_->setText(QStringLiteral("Cleared %L1 operations").arg(result.rows));
        });
}

void HistoryWindow::keepChanged() {
    // Index 0 keeps everything, 1 keeps days, 2 keeps rows; only one limit is set at a time.
    spnKeep_->setEnabled(cmbKeep_->currentIndex() != 0);
    HistoryRetention retention;
    if (cmbKeep_->currentIndex() == 1) retention.days = spnKeep_->value();
    if (cmbKeep_->currentIndex() == 2) retention.rows = spnKeep_->value();
    const HistoryRetention kept = ReadHistorySettings().retention;
    // Unchanged from the stored settings: nothing to write or ask.
    if (retention.days == kept.days && retention.rows == kept.rows) return;
    MainWindow& main = history_.window();
    HistoryStore* store = history_.recorder().store();
    // Nothing is deleted unasked: the question says how many rows would go, and No (or a
    // history that cannot be counted) leaves the retention as it was.
    const std::optional<std::int64_t> going =
        store != nullptr ? store->countBeyond(retention) : std::optional<std::int64_t>(0);
    // For example keeping 30 days when 1200 of 5000 rows are older asks whether to delete 1,200 of
    // 5,000. A count that cannot be read leaves going empty, yes false, and the controls set back.
    if (going != 0) {
        const bool yes =
            going && main.dialogs().askYesNo(
                         main.windowTitle(),
                         QStringLiteral("Keeping %1 deletes %L2 of the %L3 key operations in the "
                                        "history, for good.\r\n\r\nDelete them?")
                             .arg(retention.days > 0
                                      ? QStringLiteral("the last %L1 days").arg(retention.days)
                                      : QStringLiteral("the last %L1 rows").arg(retention.rows))
                             .arg(*going)
                             .arg(store->count({}).value_or(0)));
        if (!yes) {
            showRetention(kept);
            return;
        }
    }
    WriteHistoryRetention(retention);
    // The settings are written before configure, so the recorder picks up the new retention.
    history_.configure();
    if (store != nullptr && going != 0) {
        startJob(
            QStringLiteral("Deleting the operations beyond the retention..."), HistoryAccess::Write,
            retention,
            [](HistoryStore& jobStore, const std::atomic<bool>& cancel) {
                return DeleteRows(jobStore, cancel, /*everything=*/false);
            },
            [this](const HistoryJobResult& result) {
                lblJob_->setText(
                    QStringLiteral("Deleted %L1 operations beyond the retention").arg(result.rows));
            });
        return;
    }
    // Without deletions the rows are read again directly.
    applyFilter();
}

bool HistoryWindow::isBusy() const {
    return job_->running();
}

void HistoryWindow::startJob(
    const QString& underWay, HistoryAccess access, const HistoryRetention& retention,
    std::function<HistoryJobResult(HistoryStore&, const std::atomic<bool>&)> work,
    std::function<void(const HistoryJobResult&)> done) {
    // A refused start changes nothing: the done step is not kept and no controls are disabled.
    if (!job_->start(history_.recorder().path(), access, retention, std::move(work))) return;
    jobDone_ = std::move(done);
    lblJob_->setText(underWay);
    // No second job while this one runs.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdExport_, cmdClear_, cmbKeep_, spnKeep_})
        w->setEnabled(false);
}

void HistoryWindow::jobFinished(const HistoryJobResult& result) {
    cmdExport_->setEnabled(true);
    cmdClear_->setEnabled(true);
    cmbKeep_->setEnabled(true);
    // The spin box is enabled only when a limit is chosen.
    spnKeep_->setEnabled(cmbKeep_->currentIndex() != 0);
    // jobDone_ is emptied before it is called, so each done step runs once.
    const auto done = std::exchange(jobDone_, {});
    if (!result.ok) {
        lblJob_->setText(QString());
        // On failure the store's error is shown and the done step is skipped.
        history_.window().dialogs().inform(QString::fromUtf8(kProductName), Utf8(result.error),
                                           MessageIcon::Exclamation);
    } else if (done) {
        done(result);
    }
    // Rows read again in every case, as deletions may have removed shown rows.
    applyFilter();
}

void HistoryWindow::showRetention(const HistoryRetention& retention) {
    // Blocked signals keep setting the controls from calling keepChanged and asking again.
    const QSignalBlocker blockCombo(cmbKeep_);
    const QSignalBlocker blockSpin(spnKeep_);
    if (retention.days > 0) {
        cmbKeep_->setCurrentIndex(1);
        spnKeep_->setValue(retention.days);
    } else if (retention.rows > 0) {
        cmbKeep_->setCurrentIndex(2);
        // Stored row counts above the spin box's maximum show as 10,000,000.
        spnKeep_->setValue(static_cast<int>(std::min<std::int64_t>(retention.rows, 10000000)));
    } else {
        cmbKeep_->setCurrentIndex(0);
        // With everything kept, 365 is offered as a value for when a limit is picked.
        spnKeep_->setValue(365);
    }
    spnKeep_->setEnabled(cmbKeep_->currentIndex() != 0);
}

QString HistoryNameCaption(Family family) {
    // The forms of Vtr and Vtr2 call it User ID; Rpn's Monitor ID box calls it Name.
    return family == Family::Vtr || family == Family::Vtr2 ? QStringLiteral("User ID")
                                                           : QStringLiteral("Monitor Name");
}

HistoryWindow* ShowHistoryWindow(KeyHistory& history) {
    MainWindow& main = history.window();
    // Checked before showing, so the size is set only on first opening and a reopened window keeps
    // its size.
    const bool opening = main.findChildWindow(QStringLiteral("frmHistory")) == nullptr;
    QWidget* w = main.showChildWindow(QStringLiteral("frmHistory"),
                                      [&history] { return new HistoryWindow(history); });
    // Wide enough for every column, within the window area.
    if (QWidget* frame = MainWindow::frameOf(w); frame != nullptr && opening) {
        QTableView* view = qobject_cast<HistoryWindow*>(w)->view();
        // All but the view's inside, then the columns and room for the scroll bar.
        const int around = frame->width() - view->viewport()->width();
        const int width =
            around + view->horizontalHeader()->sectionPosition(HistoryModel::kColumnCount - 1) +
            qobject_cast<HistoryWindow*>(w)->lastColumnWidth() +
            view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QSize area = main.mdiArea()->viewport()->size();
        // At most the window area, and at most 520 pixels high.
        frame->resize(std::min(width, area.width()), std::min(520, area.height()));
    }
    return qobject_cast<HistoryWindow*>(w);
}

}  // namespace corvane
