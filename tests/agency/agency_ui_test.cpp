// SPDX-License-Identifier: GPL-3.0-or-later
// The agency record in the window program against the private server: the monitors' view and
// its "differs" filter, a monitor's timeline, a written image opened as a new image with Open's
// question, compared and saved, the setup dialog that refuses a password and keeps a connection,
// and the background push after a key operation against the device simulator.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "agency/agency_client.h"
#include "agency/ui/agency_settings.h"
#include "agency/ui/agency_sync.h"
#include "agency/ui/agency_window.h"
#include "agency_fixture.h"
#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "history/ui/key_history.h"
#include "link/ui/key_link.h"
#include "reports/ui/compare_commands.h"
#include "reports/ui/report_window.h"
#include "simulated_tool.h"
#include "ui_test_support.h"

namespace corvane::test {
namespace {

AgencyRecord Row(long long n, const std::string& monitor, HistoryOperation op, std::int64_t time,
                 int seed) {
    AgencyRecord r;
    r.uid = TestUid(n);
    r.entry.id = n;
    r.entry.timeUtcMs = time;
    r.entry.operation = op;
    r.entry.ok = true;
    r.entry.resultText = "done";
    r.entry.monitorId = monitor;
    r.entry.monitorName = "<b>Main</b> & 5th";
    r.entry.image = TestImage(seed);
    r.checkValue = (*r.entry.image)[510] | ((*r.entry.image)[511] << 8);
    return r;
}

class AgencyWindowTest : public AgencyTest {
  protected:
    void SetUp() override {
        AgencyTest::SetUp();
        settings_ = std::make_unique<IsolatedSettings>();
    }
    void TearDown() override {
        tool_.reset();
        settings_.reset();
    }
    // The main window with its key operations, history and agency sync, made after the
    // settings a test wants.
    void makeShell() {
        tool_ = std::make_unique<SimulatedTool>();
        shell_ = &tool_->shell;
        sync_ = InstallAgencyRecord(*shell_->window);
    }
    void useAgency() {
        AgencySettings s;
        s.connection = admin_conninfo();
        s.station = "bench";
        ASSERT_EQ(WriteAgencySettings(s), "");
    }
    // Opens File > Agency Record... and waits for its monitors.
    AgencyWindow* open() {
        shell_->window->action(QStringLiteral("mnuFileAgency"))->trigger();
        auto* w = qobject_cast<AgencyWindow*>(
            shell_->window->findChildWindow(QStringLiteral("frmAgency")));
        if (w != nullptr) waitFor(w, &AgencyWindow::monitorsShown);
        return w;
    }
    template <typename Signal>
    static bool waitFor(AgencyWindow* w, Signal signal) {
        QSignalSpy spy(w, signal);
        return spy.wait(kWindowWaitMs);
    }
    QString cell(QTableWidget* grid, int row, int column) {
        QTableWidgetItem* item = grid->item(row, column);
        return item != nullptr ? item->text() : QString();
    }

    QTemporaryDir dir_;
    std::unique_ptr<IsolatedSettings> settings_;
    std::unique_ptr<SimulatedTool> tool_;
    Shell* shell_ = nullptr;
    AgencySync* sync_ = nullptr;
};

TEST_F(AgencyWindowTest, ListsMonitorsFiltersDiffersShowsTimelineAndOpensAnImage) {
    // Three laptops (the station is the sending client's).
    const struct {
        const char* station;
        AgencyRecord row;
    } sent[] = {
        {"lap-1", Row(1, "M1", HistoryOperation::Write, 1797076800000, 1)},
        {"lap-2", Row(2, "M1", HistoryOperation::Read, 1797076900000, 1)},
        {"lap-1", Row(3, "M2", HistoryOperation::Write, 1797077000000, 2)},
        {"lap-3", Row(4, "M2", HistoryOperation::Verify, 1797077100000, 3)},
    };
    for (const auto& s : sent) {
        AgencyClient laptop(admin_conninfo(), s.station);
        ASSERT_EQ(laptop.add({s.row}), 1u) << laptop.lastError();
    }
    useAgency();
    makeShell();
    AgencyWindow* w = open();
    ASSERT_NE(w, nullptr);
    QTableWidget* monitors = w->monitorsView();
    ASSERT_EQ(monitors->rowCount(), 2);
    // The most recently active first; another laptop's text is shown as it is.
    EXPECT_EQ(cell(monitors, 0, 0), "M2");
    EXPECT_EQ(cell(monitors, 0, 1), "<b>Main</b> & 5th");
    EXPECT_EQ(cell(monitors, 0, 3), "lap-1 / admin");
    EXPECT_EQ(cell(monitors, 0, 6), "Differs");
    EXPECT_EQ(cell(monitors, 1, 6), "Yes");

    QSignalSpy shown(w, &AgencyWindow::monitorsShown);
    w->findChild<QCheckBox*>("chkDiffers")->setChecked(true);
    ASSERT_TRUE(shown.wait(kWindowWaitMs));
    ASSERT_EQ(monitors->rowCount(), 1);
    EXPECT_EQ(cell(monitors, 0, 0), "M2");

    QSignalSpy timeline(w, &AgencyWindow::timelineShown);
    monitors->selectRow(0);
    ASSERT_TRUE(timeline.wait(kWindowWaitMs));
    QTableWidget* grid = w->timelineView();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(cell(grid, 0, 3), "lap-3 / admin");
    EXPECT_EQ(cell(grid, 1, 3), "lap-1 / admin");

    // The write opens as a new image after the question Open asks about unsaved changes.
    grid->selectRow(1);
    auto* openButton = w->findChild<QPushButton*>("cmdOpen");
    ASSERT_TRUE(openButton->isEnabled());
    shell_->state.setBufferModified(true);
    shell_->dialogs.answer(DialogAnswer::Yes);
    QSignalSpy fetched(w, &AgencyWindow::imageFetched);
    openButton->click();
    ASSERT_TRUE(fetched.wait(kWindowWaitMs));
    ASSERT_FALSE(shell_->dialogs.messages().empty());
    EXPECT_EQ(shell_->dialogs.messages().back().text,
              QStringLiteral("The Data Key buffer contents have been modified but not written "
                             "to a key.\r\nOpening a new file will cause changes to be lost."
                             "\r\n\r\nContinue opening file?"));
    EXPECT_EQ(shell_->state.KeyBuffer(), TestImage(2));
    EXPECT_FALSE(shell_->state.BufferModified());

    // Compared with the image under edit: the key differences report names the operation.
    KeyImage edited = TestImage(2);
    edited[20] ^= 1;
    shell_->state.setKeyBuffer(edited);
    QSignalSpy compared(w, &AgencyWindow::imageFetched);
    w->findChild<QPushButton*>("cmdCompare")->click();
    ASSERT_TRUE(compared.wait(kWindowWaitMs));
    auto* report = qobject_cast<ReportWindow*>(shell_->window->findChildWindow(kCompareWindowName));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->reportText().contains("Agency M2")) << report->reportText().toStdString();

    // Saved as a key file.
    const QString saved = dir_.filePath(QStringLiteral("saved.key"));
    shell_->dialogs.answerFile(saved);
    QSignalSpy savedSpy(w, &AgencyWindow::imageFetched);
    w->findChild<QPushButton*>("cmdSaveKey")->click();
    ASSERT_TRUE(savedSpy.wait(kWindowWaitMs));
    EXPECT_EQ(ReadImageFile(saved.toStdString()), TestImage(2));
}

TEST_F(AgencyWindowTest, WithoutAnAgencyRecordTheWindowSaysHowToSetOneUp) {
    makeShell();
    AgencyWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->monitorsView()->rowCount(), 0);
    EXPECT_TRUE(w->findChild<QLabel*>("lblStatus")->text().contains("Setup > Agency Record"));
}

TEST_F(AgencyWindowTest, SetupRefusesAPasswordTestsAndKeepsTheConnection) {
    makeShell();
    bool ran = false;
    QString testedMessage;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<AgencySetupDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* connection = dialog->findChild<QLineEdit*>("txtConnection");
        auto* station = dialog->findChild<QLineEdit*>("txtStation");
        // A password in the text is refused and nothing is kept.
        connection->setText(QString::fromStdString(admin_conninfo()) + " password=secret");
        shell_->dialogs.answer(DialogAnswer::Ok);
        dialog->findChild<QPushButton*>("cmdOK")->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(shell_->dialogs.messages().back().text.contains("password"));
        EXPECT_TRUE(ReadAgencySettings().connection.empty());

        connection->setText(QString::fromStdString(admin_conninfo()));
        station->setText("van-7");
        QSignalSpy tested(dialog, &AgencySetupDialog::tested);
        shell_->dialogs.answer(DialogAnswer::Ok);
        dialog->findChild<QPushButton*>("cmdTest")->click();
        EXPECT_TRUE(tested.wait(kWindowWaitMs));
        testedMessage = shell_->dialogs.messages().back().text;
        dialog->findChild<QPushButton*>("cmdOK")->click();
        ran = true;
    });
    shell_->window->action(QStringLiteral("mnuSetupAgency"))->trigger();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(testedMessage.startsWith("Connected")) << testedMessage.toStdString();
    const AgencySettings kept = ReadAgencySettings();
    EXPECT_EQ(kept.connection, admin_conninfo());
    EXPECT_EQ(kept.station, "van-7");
}

TEST_F(AgencyWindowTest, AKeyReadIsSentInTheBackground) {
    useAgency();
    makeShell();
    ASSERT_NE(sync_, nullptr);
    ASSERT_TRUE(tool_->connect({}, TestImage(4)));

    QSignalSpy pushed(sync_, &AgencySync::pushed);
    shell_->dialogs.answer(DialogAnswer::Ok);
    shell_->window->action(QStringLiteral("mnuDatakeyRead"))->trigger();
    EXPECT_EQ(shell_->state.KeyBuffer(), TestImage(4));
    // The push after the read (a push at start-up may come first, with nothing to send).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& args : pushed)
                if (args.at(0).toInt() == 1) return true;
            return false;
        },
        kWindowWaitMs));
    AgencyClient admin(admin_conninfo(), "s");
    EXPECT_EQ(admin.count(), 1);
}

}  // namespace
}  // namespace corvane::test
