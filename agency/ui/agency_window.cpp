// SPDX-License-Identifier: GPL-3.0-or-later
#include "agency/ui/agency_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "agency/ui/agency_settings.h"
#include "agency/ui/agency_sync.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/ui/plain_text.h"
#include "app/version.h"
#include "keyimage/ui/key_file_commands.h"
#include "reports/ui/compare_commands.h"

namespace corvane {

namespace {

// Typing waits this long for the next key before the monitors are read again.
constexpr int kTypingPauseMs = 300;
// The most monitors and timeline rows one window shows.
constexpr std::size_t kMonitorRows = 5000;
// Passed to timeline() as the most rows one monitor's timeline reads.
constexpr std::size_t kTimelineRows = 2000;

// Uses the explicit length, so the whole std::string is decoded as UTF-8 even when it holds a NUL
// byte.
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A time of 0 or less shows as an empty cell rather than as a date.
QString TimeText(std::int64_t utcMs) {
    return utcMs > 0 ? Utf8(HistoryLocalTimeText(utcMs)) : QString();
}

// Four upper-case hex digits with leading zeros: 42 gives "002A" and 0xBEEF gives "BEEF"; a
// negative value gives an empty cell.
QString CheckText(int checkValue) {
    return checkValue < 0 ? QString()
                          : QStringLiteral("%1").arg(checkValue, 4, 16, QLatin1Char('0')).toUpper();
}

// A cell that shows the text as it is (texts come from other laptops) and is never edited.
QTableWidgetItem* Cell(const QString& text) {
    // Selectable and enabled but not editable; the tooltip goes through PlainToolTip so text from
    // other laptops is shown as it is.
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(PlainToolTip(text));
    return item;
}

// Whole-row single selection lets currentRow() stand for the one chosen monitor or operation; the
// grid starts with no rows and is filled when an answer comes.
QTableWidget* Grid(const char* name, const char* accessible, const QStringList& headers,
                   QWidget* parent) {
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setAccessibleName(QString::fromLatin1(accessible));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    return grid;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QString ByWhom(const AgencyRecord& r) {
    return Utf8(r.station) + QStringLiteral(" / ") + Utf8(r.databaseUser);
}

}  // namespace

// --- the queries' thread ---------------------------------------------------------------------

class AgencyQueries::Worker : public QObject {
  public:
    // A client for the settings of the moment, connected; nullptr and why not.
    AgencyClient* client(QString& error) {
        // Settings are read again for every job, so a change kept in Setup is used by the next
        // query without reopening the window.
        const AgencySettings settings = ReadAgencySettings();
        if (settings.connection.empty()) {
            error = QStringLiteral("No agency record is set up: Setup > Agency Record...");
            return nullptr;
        }
        if (const std::string problem = AgencyConnectionProblem(settings.connection);
            !problem.empty()) {
            error = Utf8(problem);
            return nullptr;
        }
        // The client is rebuilt only when the connection text or the station changed; otherwise
        // the same client and its connection serve query after query.
        if (!client_ || connection_ != settings.connection || station_ != settings.station) {
            client_ = std::make_unique<AgencyClient>(settings.connection, settings.station);
            connection_ = settings.connection;
            station_ = settings.station;
        }
        // After a failed query the next one starts on a fresh connection (and a clean error).
        if (!client_->lastError().empty()) client_->disconnect();
        // A failed connect leaves its reason in lastError(), which becomes the job's error and,
        // through the check above, makes the next job start from a disconnected client.
        if (!client_->connect()) {
            error = Utf8(client_->lastError());
            return nullptr;
        }
        return client_.get();
    }

  private:
    std::unique_ptr<AgencyClient> client_;
    std::string connection_;
    std::string station_;
};

AgencyQueries::AgencyQueries(QObject* parent) : QObject(parent) {
    worker_ = new Worker;
    worker_->moveToThread(&thread_);
    thread_.start();
}

AgencyQueries::~AgencyQueries() {
    thread_.quit();
    thread_.wait();
    // The thread has ended: nothing else touches the worker.
    delete worker_;
}

// Every job gets the client and an error text: the client is nullptr whenever one of the steps in
// client() failed, and the error then holds that step's reason, so a job must check before use.
void AgencyQueries::post(std::function<void(AgencyClient*, QString)> job) {
    QMetaObject::invokeMethod(worker_, [w = worker_, job = std::move(job)] {
        QString error;
        AgencyClient* client = w->client(error);
        job(client, error);
    });
}

// --- frmAgency -------------------------------------------------------------------------------

AgencyWindow::AgencyWindow(MainWindow& main, QWidget* parent)
    : QWidget(parent), main_(main), queries_(new AgencyQueries(this)) {
    // ShowAgencyWindow looks the window up by this name.
    setObjectName(QStringLiteral("frmAgency"));
    setWindowTitle(QStringLiteral("Agency Record"));

    txtSearch_ = new QLineEdit(this);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setAccessibleName(QStringLiteral("Monitor ID or name contains"));
    txtSearch_->setClearButtonEnabled(true);
    chkSince_ = new QCheckBox(QStringLiteral("Fr&om"), this);
    chkSince_->setObjectName(QStringLiteral("chkSince"));
    chkSince_->setAccessibleName(QStringLiteral("Active from a date"));
    // Starts one month back, but the date counts only once "From" is checked.
    dtpSince_ = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    dtpSince_->setObjectName(QStringLiteral("dtpSince"));
    dtpSince_->setAccessibleName(QStringLiteral("Active from"));
    dtpSince_->setCalendarPopup(true);
    chkUntil_ = new QCheckBox(QStringLiteral("&Until"), this);
    chkUntil_->setObjectName(QStringLiteral("chkUntil"));
    chkUntil_->setAccessibleName(QStringLiteral("Active until a date"));
    dtpUntil_ = new QDateEdit(QDate::currentDate(), this);
    dtpUntil_->setObjectName(QStringLiteral("dtpUntil"));
    dtpUntil_->setAccessibleName(QStringLiteral("Active until"));
    dtpUntil_->setCalendarPopup(true);
    chkDiffers_ = new QCheckBox(QStringLiteral("Only where the last &read differs"), this);
    chkDiffers_->setObjectName(QStringLiteral("chkDiffers"));
    chkDiffers_->setAccessibleName(QStringLiteral("Only monitors whose last read differs"));
    cmdRefresh_ = new QPushButton(QStringLiteral("R&efresh"), this);
    cmdRefresh_->setObjectName(QStringLiteral("cmdRefresh"));
    cmdRefresh_->setAccessibleName(QStringLiteral("Refresh the monitors"));

    grdMonitors_ =
        Grid("grdMonitors", "Monitors",
             {QStringLiteral("Monitor ID"), QStringLiteral("Name"), QStringLiteral("Last written"),
              QStringLiteral("Written by"), QStringLiteral("Check value"),
              QStringLiteral("Last read"), QStringLiteral("Read matches")},
             this);
    grdTimeline_ = Grid("grdTimeline", "Timeline of the chosen monitor",
                        {QStringLiteral("Time"), QStringLiteral("Operation"),
                         QStringLiteral("Result"), QStringLiteral("Station / user"),
                         QStringLiteral("Check value"), QStringLiteral("Key file")},
                        this);
    lblStatus_ = MakePlainLabel(new QLabel(this));
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setAccessibleName(QStringLiteral("Agency record status"));
    lblStatus_->setWordWrap(true);
    cmdOpen_ = new QPushButton(QStringLiteral("Open as &New Image"), this);
    cmdOpen_->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen_->setAccessibleName(QStringLiteral("Open the operation's image as a new image"));
    cmdCompare_ = new QPushButton(QStringLiteral("Com&pare with Image"), this);
    cmdCompare_->setObjectName(QStringLiteral("cmdCompare"));
    cmdCompare_->setAccessibleName(
        QStringLiteral("Compare the operation's image with the image under edit"));
    cmdSaveKey_ = new QPushButton(QStringLiteral("Save as &Key File..."), this);
    cmdSaveKey_->setObjectName(QStringLiteral("cmdSaveKey"));
    cmdSaveKey_->setAccessibleName(QStringLiteral("Save the operation's image as a key file"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(Caption(QStringLiteral("&Text:"), txtSearch_, this));
    filters->addWidget(txtSearch_, 1);
    filters->addWidget(chkSince_);
    filters->addWidget(dtpSince_);
    filters->addWidget(chkUntil_);
    filters->addWidget(dtpUntil_);
    filters->addWidget(chkDiffers_);
    filters->addWidget(cmdRefresh_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOpen_);
    buttons->addWidget(cmdCompare_);
    buttons->addWidget(cmdSaveKey_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Caption(QStringLiteral("&Monitors:"), grdMonitors_, this));
    layout->addWidget(grdMonitors_, 3);
    layout->addWidget(Caption(QStringLiteral("Time&line:"), grdTimeline_, this));
    layout->addWidget(grdTimeline_, 2);
    layout->addLayout(buttons);
    layout->addWidget(lblStatus_);

    // Each key restarts the 300 ms single shot, so typing "AB12" quickly runs one query 300 ms
    // after the last key instead of four.
    auto* typing = new QTimer(this);
    typing->setSingleShot(true);
    typing->setInterval(kTypingPauseMs);
    connect(txtSearch_, &QLineEdit::textChanged, typing, qOverload<>(&QTimer::start));
    connect(typing, &QTimer::timeout, this, &AgencyWindow::applyFilter);
    // Check boxes and dates query at once, with no typing pause.
    for (QCheckBox* box : {chkSince_, chkUntil_, chkDiffers_})
        connect(box, &QCheckBox::toggled, this, &AgencyWindow::applyFilter);
    for (QDateEdit* date : {dtpSince_, dtpUntil_})
        connect(date, &QDateEdit::dateChanged, this, &AgencyWindow::applyFilter);
    connect(cmdRefresh_, &QPushButton::clicked, this, &AgencyWindow::applyFilter);
    // Choosing a monitor asks for its timeline, and choosing an operation only updates the
    // buttons.
    connect(grdMonitors_, &QTableWidget::itemSelectionChanged, this, &AgencyWindow::monitorChosen);
    connect(grdTimeline_, &QTableWidget::itemSelectionChanged, this, &AgencyWindow::updateButtons);
    // A double click opens the image as the button does; withImage fetches the image again, so a
    // row without one ends in a message.
    connect(grdTimeline_, &QTableWidget::cellDoubleClicked, this, &AgencyWindow::cmdOpen_Click);
    connect(cmdOpen_, &QPushButton::clicked, this, &AgencyWindow::cmdOpen_Click);
    connect(cmdCompare_, &QPushButton::clicked, this, &AgencyWindow::cmdCompare_Click);
    connect(cmdSaveKey_, &QPushButton::clicked, this, &AgencyWindow::cmdSaveKey_Click);
    // The buttons start disabled, and the first query runs as the window opens.
    updateButtons();
    applyFilter();
}

// Dates are local days turned into UTC milliseconds: "From" is local midnight of that day and
// "Until" is local midnight of the next day, so choosing "Until" 3 March lets the whole of 3 March
// in.
AgencyMonitorFilter AgencyWindow::currentFilter() const {
    AgencyMonitorFilter f;
    f.text = txtSearch_->text().trimmed().toStdString();
    if (chkSince_->isChecked()) f.sinceUtcMs = dtpSince_->date().startOfDay().toMSecsSinceEpoch();
    if (chkUntil_->isChecked())
        f.untilUtcMs = dtpUntil_->date().addDays(1).startOfDay().toMSecsSinceEpoch();
    f.differsOnly = chkDiffers_->isChecked();
    return f;
}

void AgencyWindow::applyFilter() {
    // Each question gets a new number: if typing asks twice, the answer to question 1 comes when
    // the counter is 2 and is dropped.
    const int asked = ++monitorsAsked_;
    lblStatus_->setText(QStringLiteral("Reading the agency record..."));
    queries_->run<std::vector<AgencyMonitor>>(
        [filter = currentFilter()](AgencyClient& client) {
            return client.monitors(filter, kMonitorRows);
        },
        [this, asked](std::vector<AgencyMonitor> rows, const QString& error) {
            // Only the answer to the latest question counts.
            if (asked == monitorsAsked_) showMonitors(std::move(rows), error);
        });
}

// The chosen monitor's ID is remembered before the rows are replaced, and the row with that ID is
// selected again, so a refresh keeps the timeline on the same monitor even when its row moved.
void AgencyWindow::showMonitors(std::vector<AgencyMonitor> rows, const QString& error) {
    const std::string chosen = timelineOf_;
    monitors_ = std::move(rows);
    {
        // Signals are blocked while rows are rebuilt, so selection changes do not start a timeline
        // query for each row; monitorChosen() runs once at the end instead.
        const QSignalBlocker block(grdMonitors_);
        grdMonitors_->setRowCount(static_cast<int>(monitors_.size()));
        int chosenRow = -1;
        for (int row = 0; row < grdMonitors_->rowCount(); ++row) {
            const AgencyMonitor& m = monitors_[static_cast<std::size_t>(row)];
            const auto& w = m.lastWrite;
            const auto& r = m.lastRead;
            // Three states: no answer gives an empty cell, true gives "Yes", false gives
            // "Differs".
            const QString matches = !m.lastReadMatches   ? QString()
                                    : *m.lastReadMatches ? QStringLiteral("Yes")
                                                         : QStringLiteral("Differs");
            const QString cells[] = {Utf8(m.monitorId),
                                     Utf8(m.monitorName),
                                     w ? TimeText(w->entry.timeUtcMs) : QString(),
                                     w ? ByWhom(*w) : QString(),
                                     w ? CheckText(w->checkValue) : QString(),
                                     r ? TimeText(r->entry.timeUtcMs) + QStringLiteral(" (") +
                                             ByWhom(*r) + QLatin1Char(')')
                                       : QString(),
                                     matches};
            // Seven cells, one for each header given to grdMonitors_.
            for (int c = 0; c < 7; ++c) grdMonitors_->setItem(row, c, Cell(cells[c]));
            if (m.monitorId == chosen) chosenRow = row;
        }
        if (chosenRow >= 0) grdMonitors_->selectRow(chosenRow);
    }
    grdMonitors_->resizeColumnsToContents();
    // An error replaces the count in the status line.
    lblStatus_->setText(error.isEmpty() ? QStringLiteral("%L1 monitors").arg(monitors_.size())
                                        : error);
    emit monitorsShown();
    // Runs even when no row is chosen: that empties the timeline and bumps timelineAsked_, so a
    // timeline answer still on its way is dropped.
    monitorChosen();
}

void AgencyWindow::monitorChosen() {
    // currentRow() can point at a row that is not selected, so the selection is checked too; with
    // no selected row the timeline is emptied at once and no query is asked.
    const int row = grdMonitors_->currentRow();
    const bool any = row >= 0 && row < static_cast<int>(monitors_.size()) &&
                     grdMonitors_->selectionModel()->isRowSelected(row, {});
    const std::string id = any ? monitors_[static_cast<std::size_t>(row)].monitorId : std::string();
    // Set before the query so a monitors refresh that comes meanwhile selects this monitor again.
    timelineOf_ = id;
    const int asked = ++timelineAsked_;
    if (!any) {
        showTimeline({}, {});
        return;
    }
    queries_->run<std::vector<AgencyRecord>>(
        [id](AgencyClient& client) { return client.timeline(id, kTimelineRows); },
        [this, asked](std::vector<AgencyRecord> rows, const QString& error) {
            if (asked == timelineAsked_) showTimeline(std::move(rows), error);
        });
}

// The error goes to the status only when there is one, so a good timeline leaves the monitors
// count showing.
void AgencyWindow::showTimeline(std::vector<AgencyRecord> rows, const QString& error) {
    timeline_ = std::move(rows);
    {
        const QSignalBlocker block(grdTimeline_);
        grdTimeline_->setRowCount(static_cast<int>(timeline_.size()));
        for (int row = 0; row < grdTimeline_->rowCount(); ++row) {
            const AgencyRecord& r = timeline_[static_cast<std::size_t>(row)];
            const QString cells[] = {TimeText(r.entry.timeUtcMs),
                                     Utf8(std::string(HistoryOperationName(r.entry.operation))),
                                     Utf8(r.entry.resultText),
                                     ByWhom(r),
                                     CheckText(r.checkValue),
                                     Utf8(r.entry.keyFile)};
            // Six cells, one for each header given to grdTimeline_.
            for (int c = 0; c < 6; ++c) grdTimeline_->setItem(row, c, Cell(cells[c]));
        }
    }
    grdTimeline_->resizeColumnsToContents();
    if (!error.isEmpty()) lblStatus_->setText(error);
    updateButtons();
    emit timelineShown();
}

void AgencyWindow::updateButtons() {
    // The buttons need a chosen row whose check value is 0 or more; a negative check value, shown
    // as an empty cell, leaves them off.
    const int row = grdTimeline_->currentRow();
    const bool any = row >= 0 && row < static_cast<int>(timeline_.size()) &&
                     timeline_[static_cast<std::size_t>(row)].checkValue >= 0;
    cmdOpen_->setEnabled(any);
    cmdCompare_->setEnabled(any);
    cmdSaveKey_->setEnabled(any);
}

// Only the chosen row's uid is used: the record is fetched again with find(uid), and use runs only
// if it came back with an image; otherwise the error, or a note that there is no image, is shown.
void AgencyWindow::withImage(const std::function<void(const AgencyRecord&)>& use) {
    const int row = grdTimeline_->currentRow();
    if (row < 0 || row >= static_cast<int>(timeline_.size())) return;
    // Copied by value, since timeline_ may be replaced before the job runs.
    const std::string uid = timeline_[static_cast<std::size_t>(row)].uid;
    queries_->run<std::optional<AgencyRecord>>(
        [uid](AgencyClient& client) { return client.find(uid); },
        [this, use](std::optional<AgencyRecord> found, const QString& error) {
            // Emitted before either outcome, so it marks the end of each fetch.
            emit imageFetched();
            if (!found || !found->entry.image) {
                main_.dialogs().inform(
                    QString::fromUtf8(kProductName),
                    error.isEmpty() ? QStringLiteral("This operation holds no key image.") : error,
                    MessageIcon::Exclamation);
                return;
            }
            use(*found);
        });
}

namespace {

// The name shown for a fetched operation: monitor ID, operation name, local time and station.
QString RecordName(const AgencyRecord& r) {
    return QStringLiteral("Agency %1 (%2 %3, %4)")
        .arg(Utf8(r.entry.monitorId), Utf8(std::string(HistoryOperationName(r.entry.operation))),
             TimeText(r.entry.timeUtcMs), Utf8(r.station));
}

}  // namespace

void AgencyWindow::cmdOpen_Click() {
    withImage([this](const AgencyRecord& r) {
        // The status message is shown for 10 seconds, and only when the image opened.
        if (OpenImageAsNew(main_, *r.entry.image))
            main_.statusBar()->showMessage(
                QStringLiteral("Opened %1 as a new image").arg(RecordName(r)), 10000);
    });
}

void AgencyWindow::cmdCompare_Click() {
    withImage([this](const AgencyRecord& r) {
        ShowKeyDifferences(main_, *r.entry.image, RecordName(r));
    });
}

void AgencyWindow::cmdSaveKey_Click() {
    withImage([this](const AgencyRecord& r) {
        // The save dialog starts from the key file the operation recorded; an empty path means the
        // user cancelled and nothing is written.
        const QString path = AskKeyFileToSave(main_.dialogs(), Utf8(r.entry.keyFile));
        if (!path.isEmpty()) WriteKeyFile(main_.dialogs(), *r.entry.image, path);
    });
}

AgencyWindow* ShowAgencyWindow(MainWindow& main) {
    // Checked before showChildWindow makes the window, so the size is set only on the first
    // opening: a viewport of 900 by 700 gives a frame of 900 by 560, and a window shown again
    // keeps the size the user gave it.
    const bool opening = main.findChildWindow(QStringLiteral("frmAgency")) == nullptr;
    QWidget* w = main.showChildWindow(QStringLiteral("frmAgency"),
                                      [&main] { return new AgencyWindow(main); });
    if (QWidget* frame = MainWindow::frameOf(w); frame != nullptr && opening) {
        const QSize area = main.mdiArea()->viewport()->size();
        frame->resize(std::min(1100, area.width()), std::min(560, area.height()));
    }
    return qobject_cast<AgencyWindow*>(w);
}

// --- frmAgencySetup --------------------------------------------------------------------------

AgencySetupDialog::AgencySetupDialog(MainWindow& main, QWidget* parent)
    : QDialog(parent), main_(main) {
    setObjectName(QStringLiteral("frmAgencySetup"));
    setWindowTitle(QStringLiteral("Agency Record"));
    const AgencySettings settings = ReadAgencySettings();
    txtConnection_ = new QLineEdit(Utf8(settings.connection), this);
    txtConnection_->setObjectName(QStringLiteral("txtConnection"));
    txtConnection_->setAccessibleName(QStringLiteral("Connection string or URI"));
    txtConnection_->setPlaceholderText(
        QStringLiteral("host=db.example.org dbname=keys user=jo sslmode=verify-full"));
    txtConnection_->setMinimumWidth(420);
    // Shows the stored station, which ReadAgencySettings fills with the default when it is blank,
    // while the placeholder shows that default.
    txtStation_ = new QLineEdit(Utf8(settings.station), this);
    txtStation_->setObjectName(QStringLiteral("txtStation"));
    txtStation_->setAccessibleName(QStringLiteral("Station name"));
    txtStation_->setPlaceholderText(Utf8(DefaultAgencyStation()));
    cmdTest_ = new QPushButton(QStringLiteral("&Test Connection"), this);
    cmdTest_->setObjectName(QStringLiteral("cmdTest"));
    cmdTest_->setAccessibleName(QStringLiteral("Test the connection"));
    auto* note = new QLabel(
        QStringLiteral("Passwords are never kept here: libpq reads them from ~/.pgpass."), this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("cmdButtons"));
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));

    auto* form = new QFormLayout;
    form->addRow(Caption(QStringLiteral("&Connection:"), txtConnection_, this), txtConnection_);
    form->addRow(Caption(QStringLiteral("Station &name:"), txtStation_, this), txtStation_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(cmdTest_, 0, Qt::AlignLeft);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &AgencySetupDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &AgencySetupDialog::reject);
    connect(cmdTest_, &QPushButton::clicked, this, &AgencySetupDialog::cmdTest_Click);
}

// A refused text keeps the dialog open with focus on the connection; nothing is stored then.
void AgencySetupDialog::accept() {
    AgencySettings settings;
    settings.connection = txtConnection_->text().trimmed().toStdString();
    settings.station = txtStation_->text().trimmed().toStdString();
    const std::string problem = WriteAgencySettings(settings);
    if (!problem.empty()) {
        main_.dialogs().inform(windowTitle(),
                               QStringLiteral("Not kept: ") + Utf8(problem) + QLatin1Char('.'),
                               MessageIcon::Exclamation);
        txtConnection_->setFocus();
        return;
    }
    // Found by the object name the sync gives itself; configure() is queued before pushSoon(), so
    // that push already uses the new settings.
    if (auto* sync = main_.findChild<AgencySync*>(QStringLiteral("AgencySync"))) {
        sync->configure();
        sync->pushSoon();
    }
    QDialog::accept();
}

void AgencySetupDialog::cmdTest_Click() {
    // Tests the text in the boxes without storing it, with a blank station taking the default as
    // ReadAgencySettings does.
    const std::string connection = txtConnection_->text().trimmed().toStdString();
    std::string station = txtStation_->text().trimmed().toStdString();
    if (station.empty()) station = DefaultAgencyStation();
    // A text that cannot be used is reported at once, without starting a thread.
    if (const std::string problem = AgencyConnectionProblem(connection); !problem.empty()) {
        const QString message = QStringLiteral("Cannot use ") + Utf8(problem) + QLatin1Char('.');
        main_.dialogs().inform(windowTitle(), message, MessageIcon::Exclamation);
        emit tested(message);
        return;
    }
    if (queries_ == nullptr) queries_ = new AgencyQueries(this);
    // The button stays off until the test thread has finished, so tests never overlap.
    cmdTest_->setEnabled(false);
    // The client of the box's text, not of the settings: made and used on the worker thread.
    queries_->run<std::optional<std::int64_t>>(
        [connection, station](AgencyClient&) -> std::optional<std::int64_t> { return {}; },
        [](std::optional<std::int64_t>, const QString&) {});
    // Shared by the test thread and the finished handler and kept alive until both are done; first
    // stays false when connect() or count() fails, and second then holds the reason.
    auto result = std::make_shared<std::pair<bool, QString>>();
    QThread* thread = QThread::create([connection, station, result] {
        AgencyClient client(connection, station);
        if (client.connect()) {
            const auto rows = client.count();
            result->first = rows.has_value();
            result->second = rows ? QStringLiteral(
                                        "Connected: the agency record holds %L1 key "
                                        "operations.")
                                        .arg(*rows)
                                  : Utf8(client.lastError());
        } else {
            result->second = Utf8(client.lastError());
        }
    });
    // With this as context the handler runs on the dialog's thread after the test thread ends, so
    // it can touch widgets; deleteLater frees the thread object.
    connect(thread, &QThread::finished, this, [this, thread, result] {
        thread->deleteLater();
        cmdTest_->setEnabled(true);
        const QString message =
            result->first ? result->second : QStringLiteral("Could not connect: ") + result->second;
        main_.dialogs().inform(windowTitle(), message,
                               result->first ? MessageIcon::Information : MessageIcon::Exclamation);
        emit tested(message);
    });
    thread->start();
}

// Modal: returns true only when OK stored the settings.
bool RunAgencySetup(MainWindow& main) {
    AgencySetupDialog dialog(main, &main);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace corvane
