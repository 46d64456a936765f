// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QThread>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agency/agency_client.h"
#include "app/ui/window_contract.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace corvane {

class MainWindow;

// Runs agency queries on a thread of its own, one after the other, each with a client made
// from the settings of the moment; the answers come back on the user-interface thread. The
// window never waits for a server.
class AgencyQueries : public QObject {
    Q_OBJECT
  public:
    explicit AgencyQueries(QObject* parent = nullptr);
    ~AgencyQueries() override;

    // query runs on the worker's thread with a connected client (or nullptr and why not);
    // done runs on this object's thread with what query returned.
    template <typename T>
    void run(std::function<T(AgencyClient&)> query, std::function<void(T, QString)> done) {
        post([query = std::move(query), done = std::move(done), this](AgencyClient* client,
                                                                      QString error) {
            T result{};
            if (client != nullptr) {
                result = query(*client);
                if (!client->lastError().empty())
                    error = QString::fromStdString(client->lastError());
            }
            QMetaObject::invokeMethod(this, [done, result = std::move(result), error] {
                done(std::move(result), error);
            });
        });
    }

  private:
    class Worker;
    void post(std::function<void(AgencyClient*, QString)> job);

    QThread thread_;
    Worker* worker_ = nullptr;  // lives on thread_
};

// frmAgency: the agency record's one row per monitor ID (last key written, last read and
// whether they match), filtered by text, dates and "differs"; the chosen monitor's timeline of
// every laptop's operations; a row's image opens as a new image, is compared with the image
// under edit, or saved as a key file.
class AgencyWindow : public QWidget, public WindowContract {
    Q_OBJECT
  public:
    explicit AgencyWindow(MainWindow& main, QWidget* parent = nullptr);

    AgencyMonitorFilter currentFilter() const;
    // Reads the monitors again with the current filter (off the user-interface thread).
    void applyFilter();
    QTableWidget* monitorsView() const { return grdMonitors_; }
    QTableWidget* timelineView() const { return grdTimeline_; }
    const std::vector<AgencyMonitor>& monitors() const { return monitors_; }
    const std::vector<AgencyRecord>& timeline() const { return timeline_; }

    void cmdOpen_Click();
    void cmdCompare_Click();
    void cmdSaveKey_Click();

  signals:
    // The monitors or a timeline arrived (tests wait for these).
    void monitorsShown();
    void timelineShown();
    void imageFetched();

  private:
    void showMonitors(std::vector<AgencyMonitor> rows, const QString& error);
    void monitorChosen();
    void showTimeline(std::vector<AgencyRecord> rows, const QString& error);
    void updateButtons();
    // Fetches the chosen timeline row's image, then hands it on.
    void withImage(const std::function<void(const AgencyRecord&)>& use);

    MainWindow& main_;
    AgencyQueries* queries_;
    QLineEdit* txtSearch_;
    QCheckBox* chkSince_;
    QDateEdit* dtpSince_;
    QCheckBox* chkUntil_;
    QDateEdit* dtpUntil_;
    QCheckBox* chkDiffers_;
    QPushButton* cmdRefresh_;
    QTableWidget* grdMonitors_;
    QTableWidget* grdTimeline_;
    QLabel* lblStatus_;
    QPushButton* cmdOpen_;
    QPushButton* cmdCompare_;
    QPushButton* cmdSaveKey_;
    std::vector<AgencyMonitor> monitors_;
    std::vector<AgencyRecord> timeline_;
    std::string timelineOf_;
    int monitorsAsked_ = 0;
    int timelineAsked_ = 0;
};

// frmAgencySetup: the agency record's connection text and station name.
class AgencySetupDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AgencySetupDialog(MainWindow& main, QWidget* parent = nullptr);

    // Keeps the settings, or says why not and stays open.
    void accept() override;
    // Tries the connection in the box, off the user-interface thread, and says what happened.
    void cmdTest_Click();

  signals:
    void tested(const QString& message);

  private:
    MainWindow& main_;
    QLineEdit* txtConnection_;
    QLineEdit* txtStation_;
    QPushButton* cmdTest_;
    AgencyQueries* queries_ = nullptr;
};

// File > Agency Record...: shows frmAgency in the main window's window area.
AgencyWindow* ShowAgencyWindow(MainWindow& main);
// Setup > Agency Record...: runs frmAgencySetup; true when the settings were kept.
bool RunAgencySetup(MainWindow& main);

}  // namespace corvane
