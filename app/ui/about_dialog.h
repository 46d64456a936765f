// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

#include "app/maker_info.h"

namespace corvane {

struct AboutInfo {
    QString targetName;
    bool showFirmware = false;  // the programming tool is in use and connected
    std::uint8_t firmwareVersion = 0;
    std::uint8_t firmwareRevision = 0;
    MakerInfo maker = DefaultMakerInfo();
};

// The About box's text, lines separated by CR LF.
QString AboutText(const AboutInfo& info);

// Maker details from an INI file ("maker.ini" beside the program); missing values keep the
// neutral defaults.
MakerInfo LoadMakerInfo(const QString& iniPath);

// frmAbout: the logo, the maker's name and lblAbout. A click anywhere closes it.
class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    AboutDialog(const AboutInfo& info, QWidget* parent = nullptr);
    void centreOver(const QWidget* window);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace corvane
