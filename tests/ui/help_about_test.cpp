// SPDX-License-Identifier: GPL-3.0-or-later
// Help Contents with its help window, and the About box.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTextBrowser>

#include "app/ui/about_dialog.h"
#include "app/ui/help_window.h"
#include "app/ui/main_window.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

class HelpAboutTest : public QObject {
    Q_OBJECT
  private slots:
    // Creates a fresh IsolatedSettings for each test function; cleanup drops it.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Models 40, 51 and 8 each pick their family's help file, which is expected beside the
    // program.
    void helpContentsOpensTheFamilyFile_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("category");  // a category only this family has
        QTest::newRow("vtr") << 40 << "vtrhelp.hlp"
                             << "output assemblies";
        QTest::newRow("vtr2") << 51 << "vtr2help.hlp"
                              << "no-load";
        QTest::newRow("rpn") << 8 << "rpnhelp.hlp"
                             << "Red Fail";
    }
    void helpContentsOpensTheFamilyFile() {
        QFETCH(int, model);
        QFETCH(QString, file);
        QFETCH(QString, category);
        Shell shell(model);
        // The help file path is the family's file name joined to the program's own directory.
        QCOMPARE(shell.window->helpFilePath(),
                 QDir(QCoreApplication::applicationDirPath()).filePath(file));
        shell.window->mnuHelpContents_Click();
        // When the file is found, opening the help shows no dialog.
        QVERIFY(shell.dialogs.calls().empty());
        HelpWindow* help = shell.window->helpWindow();
        QVERIFY(help && help->isVisible());
        const QStringList topics = help->contents();
        for (const char* t : {"Contents", "Getting started", "Parameter categories",
                              "The main window", "Key files", "The check value"}) {
            QVERIFY2(topics.contains(QString::fromLatin1(t)), t);
        }
        // The contents list shows one row per topic.
        QCOMPARE(help->findChild<QListWidget*>(QStringLiteral("lstContents"))->count(),
                 topics.size());
        QVERIFY(help->search(category).contains(QStringLiteral("Parameter categories")));
        // Every word must be found in the same topic, in any case.
        QVERIFY(help->search(QStringLiteral("CRC-16 offsets")).contains("The check value"));
        QVERIFY(help->search(QStringLiteral("zebra")).isEmpty());
        // showSection takes the topic's position in the contents, here that of Key files, after
        // which the window reports that topic's anchor.
        help->showSection(static_cast<int>(topics.indexOf(QStringLiteral("Key files"))));
        QCOMPARE(help->currentAnchor(), QStringLiteral("key-files"));
    }

    // A missing help file is reported once, with its path in the text, and no help window is made.
    void missingHelpFileIsReported() {
        Shell shell(40);
        shell.window->setHelpFilePath(QStringLiteral("/nonexistent/vtrhelp.hlp"));
        // One answer is queued for the message that the command shows.
        shell.dialogs.answer(DialogAnswer::Ok);
        shell.window->mnuHelpContents_Click();
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{1});
        QCOMPARE(asked[0].text,
                 QStringLiteral("Cannot find the help file /nonexistent/vtrhelp.hlp."));
        QVERIFY(!shell.window->helpWindow());
    }

    void aboutText_data() {
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<QStringList>("lines");
        // The maker block comes from DefaultMakerInfo, with blank lines after the address and
        // after the web address, and it ends with the updates line.
        const MakerInfo m = DefaultMakerInfo();
        auto q = [](const std::string& s) { return QString::fromStdString(s); };
        const QStringList maker{q(m.name),
                                q(m.addressLine1),
                                q(m.addressLine2),
                                "",
                                q(m.telephone),
                                q(m.fax),
                                q(m.email),
                                q(m.webAddress),
                                "",
                                "Visit our web site for software updates."};
        QTest::newRow("no programmer")
            << false << (QStringList{"Corvane, Version 1.0", "", "Target = VTR-3316", ""} + maker);
        // Version 0x12 prints as 12 and revision 0x34 as 3.4: each hex digit is shown as written,
        // and the revision's two digits are split by a dot.
        QTest::newRow("programmer") << true
                                    << (QStringList{"Corvane, Version 1.0", "", "Target = VTR-3316",
                                                    "", "Programmer Firmware Version = 12",
                                                    "Programmer Firmware Revision = 3.4", ""} +
                                        maker);
    }
    void aboutText() {
        QFETCH(bool, firmware);
        QFETCH(QStringList, lines);
        AboutInfo info;
        info.targetName = QStringLiteral("VTR-3316");
        info.showFirmware = firmware;
        info.firmwareVersion = 0x12;
        info.firmwareRevision = 0x34;
        // AboutText separates its lines with CR LF, so splitting on it gives the lines compared.
        QCOMPARE(AboutText(info).split(QStringLiteral("\r\n")), lines);
    }

    void aboutBoxShowsTheTextAndClosesOnAClick() {
        Shell shell(50);
        // The programmer is marked connected but the programming tool is off, and the text must
        // then leave out the firmware lines.
        shell.state.ProgrammerConnected = true;  // shown only with the programming tool
        shell.state.options.UseProgrammingTool = false;
        QString title;
        QString text;
        bool bold = false;
        bool closed = false;
        // The callback runs while the About box is modal. It reads the box's title and label,
        // clicks the label, and records whether the box closed.
        OnNextModal([&](QWidget* w) {
            title = w->windowTitle();
            auto* label = w->findChild<QLabel*>(QStringLiteral("lblAbout"));
            text = label->text();
            bold = label->font().bold();
            QTest::mouseClick(label, Qt::LeftButton);
            closed = !w->isVisible();
        });
        shell.window->mnuHelpAbout_Click();
        QCOMPARE(title, QStringLiteral("About Corvane"));
        // The label's text is compared with single newlines, whereas AboutText's lines are split
        // on CR LF.
        QVERIFY(text.startsWith(QStringLiteral("Corvane, Version 1.0\n\nTarget = VTR-3316\n\n")));
        QVERIFY(!text.contains(QStringLiteral("Firmware")));
        QVERIFY(bold);
        QVERIFY(closed);
    }

    void makerDetailsComeFromTheResource() {
        QTemporaryDir dir;
        // The file sets only name and web under [maker]; the telephone check shows that keys left
        // unset fall back to DefaultMakerInfo.
        const QString ini = WriteBytes(
            dir, "maker.ini", "[maker]\nname=Example Signals\nweb=https://signals.example\n");
        const MakerInfo info = LoadMakerInfo(ini);
        QCOMPARE(info.name, std::string("Example Signals"));
        QCOMPARE(info.webAddress, std::string("https://signals.example"));
        QCOMPARE(info.telephone, DefaultMakerInfo().telephone);
        // A file that does not exist gives the default name.
        QCOMPARE(LoadMakerInfo(QDir(dir.path()).filePath("none.ini")).name,
                 DefaultMakerInfo().name);
        // The copy beside the program is read as shipped.
        const MakerInfo shipped =
            LoadMakerInfo(QDir(QCoreApplication::applicationDirPath()).filePath("maker.ini"));
        QVERIFY(!shipped.name.empty());
        QVERIFY(!shipped.webAddress.empty());
    }

  private:
    // Owns the test's isolated settings between init and cleanup.
    std::unique_ptr<IsolatedSettings> settings_;
};

// Expands to the main function that runs the private slots as tests.
QTEST_MAIN(HelpAboutTest)
#include "help_about_test.moc"
