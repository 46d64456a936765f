// SPDX-License-Identifier: GPL-3.0-or-later
// The hex view and the checksum dialog, and how the view follows the image.
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/text_util.h"
#include "app/ui/main_window.h"
#include "keyimage/defaults.h"
#include "keyimage/hex_dump.h"
#include "keyimage/ui/checksum_dialog.h"
#include "keyimage/ui/hex_dump_window.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QStringList Lines(const QString& text) {
    return text.split(QStringLiteral("\r\n"));
}

HexDumpWindow* OpenDump(Shell& shell) {
    return ShowHexDumpWindow(*shell.window);
}

QString Shown(HexDumpWindow* dump) {
    return dump->findChild<QPlainTextEdit*>(QStringLiteral("txtKeyContents"))->toPlainText();
}

}  // namespace

class HexViewTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void zeroImageShowsItsCheckValue() {
        Shell shell(40);
        KeyImage zero{};
        SetBufferCRC(zero);
        shell.state.setKeyBuffer(zero);
        HexDumpWindow* dump = OpenDump(shell);
        const QStringList lines = Lines(dump->dumpText());
        QCOMPARE(lines.size(), 52);
        QCOMPARE(lines.first(), QStringLiteral("#1    00 00 00 00 00 00 00 00 00 00 "));
        QCOMPARE(lines[1].left(6), QStringLiteral("#11   "));
        QCOMPARE(lines[10].left(6), QStringLiteral("#101  "));
        QCOMPARE(lines.last(), QStringLiteral("#511  DD 12 "));
        // The box shows the same text with the desktop's line breaks.
        QCOMPARE(Shown(dump), QString(dump->dumpText()).replace(QStringLiteral("\r\n"), "\n"));
    }

    void viewLooksLikeTheDump() {
        Shell shell(50);
        HexDumpWindow* dump = OpenDump(shell);
        QCOMPARE(dump->windowTitle(), QStringLiteral("Data Key Buffer Hex Contents"));
        auto* box = dump->findChild<QPlainTextEdit*>(QStringLiteral("txtKeyContents"));
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->font().family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(box->font().pointSizeF(), 9.75);
        QVERIFY(dump->findChild<QPushButton*>(QStringLiteral("cmdRefresh")));
        auto* close = dump->findChild<QPushButton*>(QStringLiteral("cmdClose"));
        QVERIFY(close->isDefault());
        // Ten bytes fit on a line without a horizontal scroll bar.
        const QFontMetrics fm(box->font());
        QVERIFY(box->viewport()->width() >= fm.horizontalAdvance(Lines(dump->dumpText())[0]));
        // At the top right of the window area, 400 twips from the edge; fixed size.
        QMdiSubWindow* frame = MainWindow::frameOf(dump);
        QCOMPARE(frame->y(), 0);
        QCOMPARE(frame->x(), shell.window->mdiArea()->viewport()->width() - frame->width() - 27);
        QCOMPARE(frame->minimumSize(), frame->maximumSize());
        QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(frame->windowFlags() & Qt::WindowMinimizeButtonHint));

        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(ProcessPostedEvents());
        QVERIFY(shell.window->childWindows().isEmpty());
    }

    void viewFollowsNewOpenAndFormSaves() {
        Shell shell(50);
        HexDumpWindow* dump = OpenDump(shell);
        const QString fresh = dump->dumpText();
        QCOMPARE(fresh, QString::fromStdString(HexDumpText(shell.state.KeyBuffer())));

        // A form save changes the dump at once.
        const std::uint8_t bytes[] = {0xAB, 0x0A};
        shell.state.saveFormBytes(1, bytes);
        QVERIFY(dump->dumpText().startsWith(QStringLiteral("#1    20 AB 0A ")));
        QCOMPARE(Lines(dump->dumpText()).last(),
                 QStringLiteral("#511  %1 %2 ")
                     .arg(QString::fromStdString(Hex2(shell.state.KeyBuffer()[510])),
                          QString::fromStdString(Hex2(shell.state.KeyBuffer()[511]))));

        // New brings the default image back into view.
        shell.dialogs.answer(DialogAnswer::Yes);
        shell.window->mnuFileNew_Click();
        QCOMPARE(dump->dumpText(), fresh);
        QCOMPARE(Shown(dump), QString(fresh).replace(QStringLiteral("\r\n"), "\n"));

        // Open shows the file's bytes.
        QTemporaryDir dir;
        KeyImage other = MakeDefaultBuffer(50, 1);
        other[2] = 0xFF;
        SetBufferCRC(other);
        shell.dialogs.answerFile(WriteBytes(dir, "other.key", Bytes(other)));
        shell.window->mnuFileOpen_Click();
        QVERIFY(dump->dumpText().startsWith(QStringLiteral("#1    20 00 FF ")));
        QCOMPARE(Shown(dump),
                 QString::fromStdString(HexDumpText(other)).replace(QStringLiteral("\r\n"), "\n"));
    }

    void enterPressesClose() {
        Shell shell(50);
        HexDumpWindow* dump = OpenDump(shell);
        auto* box = dump->findChild<QPlainTextEdit*>(QStringLiteral("txtKeyContents"));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(ProcessPostedEvents());
        QVERIFY(shell.window->childWindows().isEmpty());
    }

    void menuBringsTheOpenViewForward() {
        Shell shell(50);
        HexDumpWindow* dump = OpenDump(shell);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtr2LOS"));
        shell.window->action(QStringLiteral("mnuDatakeyBuffer"))->trigger();
        QCOMPARE(shell.window->activeChildWindow(), static_cast<QWidget*>(dump));
        QCOMPARE(shell.window->childWindows().size(), 2);
    }

    void checksumDialogShowsTheStoredValue_data() {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("12DD") << 0xDD << 0x12 << "12DD"
                              << "4829";
        QTest::newRow("zero") << 0 << 0 << "0"
                              << "0";
        QTest::newRow("max") << 0xFF << 0xFF << "FFFF"
                             << "65535";
        QTest::newRow("small") << 0x0A << 0x00 << "A"
                               << "10";
    }
    void checksumDialogShowsTheStoredValue() {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QString, hex);
        QFETCH(QString, decimal);
        KeyImage image{};
        image[510] = static_cast<std::uint8_t>(low);
        image[511] = static_cast<std::uint8_t>(high);
        ChecksumDialog dialog(image);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Data Buffer Checksum"));
        auto* h = dialog.findChild<QLineEdit*>(QStringLiteral("txtHConfigCRC"));
        auto* d = dialog.findChild<QLineEdit*>(QStringLiteral("txtDConfigCRC"));
        QCOMPARE(h->text(), hex);
        QCOMPARE(d->text(), decimal);
        QVERIFY(h->isReadOnly() && d->isReadOnly());
        QCOMPARE(h->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(h->maxLength(), 5);
    }

    void checksumMenuShowsTheImageValueModally() {
        Shell shell(50);
        KeyImage zero{};
        SetBufferCRC(zero);
        shell.state.setKeyBuffer(zero);
        QString hex;
        QString decimal;
        bool modal = false;
        OnNextModal([&](QWidget* w) {
            modal = w->objectName() == QLatin1String("frmConfigCRC");
            hex = w->findChild<QLineEdit*>(QStringLiteral("txtHConfigCRC"))->text();
            decimal = w->findChild<QLineEdit*>(QStringLiteral("txtDConfigCRC"))->text();
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
        });
        shell.window->mnuFileCRC_Click();
        QVERIFY(modal);
        QCOMPARE(hex, QStringLiteral("12DD"));
        QCOMPARE(decimal, QStringLiteral("4829"));
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(HexViewTest)
#include "hex_view_test.moc"
