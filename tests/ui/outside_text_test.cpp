// SPDX-License-Identifier: GPL-3.0-or-later
// Text from outside the program shows as itself in every window: a key whose every text field
// holds markup, an "&" and a line as long as the field, kept in a file under a folder named
// like markup and listed among the recent files, read back into the history, and port
// mappings with markup. Qt would take such texts for rich text (loading "/dev/zero" as a
// picture) or for access keys; every label, tooltip, caption and cell is read back as a user
// would see it, and the process's memory must stay bounded while all of it is drawn.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/ui/about_dialog.h"
#include "app/ui/help_window.h"
#include "app/ui/plain_text.h"
#include "app/ui/recent_files.h"
#include "app/ui/settings.h"
#include "app/ui/start_panel.h"
#include "history/ui/key_history.h"
#include "keyimage/defaults.h"
#include "keyimage/ui/desktop_habits.h"
#include "link/ui/key_link.h"
#include "link/ui/practice_window.h"
#include "params/ui/parameter_forms.h"
#include "reports/ui/report_commands.h"
#include "ui_test_support.h"
#include "wizard/ui/wizard_window.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Each fills its whole 40-byte field, so it has no terminating zero byte.
const QString kMonitorId =
    QStringLiteral("<img src=/dev/zero>&New &lt;b&gt;").leftJustified(40, '-');
const QString kUserId =
    QStringLiteral("<b><font color=red size=7>&BIG</font>").leftJustified(40, '-');
const QString kHostName = QStringLiteral("<B>&BIG</B>");
const QString kFirmware = QStringLiteral("<img src=/dev/zero>&FW");
const QString kMaker = QStringLiteral("<img src=/dev/zero>&Maker <b>Signals</b>");
const QString kPortPath =
    QStringLiteral("/dev/<img src=/dev/zero>&Port ") + QString(200, QLatin1Char('p'));
const QString kKeyFileName =
    QStringLiteral("&New <font size=7>") + QString(150, QLatin1Char('x')) + QStringLiteral(".key");

struct Layout {
    const char* name;
    int model;
    int monitorId;  // offset of the monitor ID (Rpn: the monitor name)
    int userId;     // offset of the user ID; 0 when the family has none
    int hostName;
};
const Layout kLayouts[] = {
    {"Vtr", 41, 176, 216, 269}, {"Vtr2", 50, 245, 285, 338}, {"Rpn", 8, 82, 0, 136}};

void Put(KeyImage& image, int offset, const QString& text) {
    const QByteArray bytes = text.toLatin1();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        image[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(bytes[i]);
}

// The resident size of this process in bytes.
long long ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Ends the process at once when its memory grows past a bound: a label or tooltip that loads
// "/dev/zero" as a picture would otherwise take the machine's memory before any check ran.
class MemoryGuard {
  public:
    explicit MemoryGuard(long long growth) : limit_(ResidentBytes() + growth) {
        watcher_ = std::thread([this] {
            while (!stop_) {
                if (ResidentBytes() > limit_) {
                    std::fprintf(stderr,
                                 "FAIL: memory grew past %lld bytes while texts were "
                                 "drawn: some text was taken for rich text\n",
                                 limit_);
                    std::_Exit(1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~MemoryGuard() {
        stop_ = true;
        watcher_.join();
    }

  private:
    long long limit_;
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

// What a user reads of a text a label or a tooltip shows in the given format.
QString AsShown(const QString& text, Qt::TextFormat format) {
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// What a user reads of a button's or menu item's caption: "&&" shows "&", a single "&" marks
// the access key and shows nothing.
QString AsCaption(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

struct Shown {
    QString where;
    QString source;  // what the widget was given
    QString text;    // what the user reads
};

QString NameOf(const QObject* o) {
    QString name = o->objectName();
    for (const QObject* p = o->parent(); p && name.size() < 200; p = p->parent())
        if (!p->objectName().isEmpty()) name = p->objectName() + QLatin1Char('/') + name;
    return name;
}

// Every text the program's windows show, each tooltip shown once as hovering would.
std::vector<Shown> EveryText() {
    std::vector<Shown> out;
    auto tip = [&out](const QString& where, const QString& text) {
        if (text.isEmpty()) return;
        QToolTip::showText(QPoint(10, 10), text);
        out.push_back({where + QStringLiteral(" tooltip"), text, AsShown(text, Qt::AutoText)});
    };
    // Gathered first: showing a tooltip makes and drops the tooltip's own window.
    QList<QPointer<QWidget>> widgets;
    QSet<QWidget*> seen;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel")) continue;
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.prepend(top);
        for (QWidget* w : all) {
            if (!seen.contains(w)) widgets << w;
            seen.insert(w);
        }
    }
    for (const QPointer<QWidget>& held : widgets) {
        QWidget* w = held.data();
        if (w == nullptr) continue;
        const QString where = NameOf(w);
        tip(where, w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            out.push_back({where, l->text(), AsShown(l->text(), l->textFormat())});
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            out.push_back({where, b->text(), AsCaption(b->text())});
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            out.push_back({where, g->title(), AsCaption(g->title())});
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            out.push_back({where, e->text(), e->text()});
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            out.push_back({where, p->toPlainText(), p->toPlainText()});
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            out.push_back({where, t->toPlainText(), t->toPlainText()});
        } else if (auto* m = qobject_cast<QMenu*>(w)) {
            for (QAction* a : m->actions()) {
                const QString name = where + QLatin1Char('/') + a->objectName();
                out.push_back({name, a->text(), AsCaption(a->text())});
                // A menu shows its items' tooltips only when told to.
                if (m->toolTipsVisible()) tip(name, a->toolTip());
            }
        } else if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel* model = v->model();
            for (int r = 0; r < std::min(model->rowCount(), 50); ++r) {
                for (int c = 0; c < model->columnCount(); ++c) {
                    const QModelIndex i = model->index(r, c);
                    const QString cell = QStringLiteral("%1 (%2,%3)").arg(where).arg(r).arg(c);
                    const QString display = i.data(Qt::DisplayRole).toString();
                    out.push_back({cell, display, display});
                    tip(cell, i.data(Qt::ToolTipRole).toString());
                }
            }
        }
    }
    QToolTip::hideText();
    return out;
}

}  // namespace

class OutsideTextTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // The practice programmer's key lives under the data folder: one named like markup.
        dataHome_ = dir_.filePath(QStringLiteral("<img src=/dev/zero>&Data"));
        QVERIFY(QDir().mkpath(dataHome_));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_));
    }
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void everyWindowShowsOutsideTextAsItIs_data() {
        QTest::addColumn<int>("family");
        for (int i = 0; i < 3; ++i) QTest::newRow(kLayouts[i].name) << i;
    }
    void everyWindowShowsOutsideTextAsItIs() {
        QFETCH(int, family);
        const Layout& f = kLayouts[family];
        const MemoryGuard guard(600LL << 20);
        const long long before = ResidentBytes();

        // The key file, in a folder "<img src=" holding "dev" holding "zero>".
        const QString folder = dir_.filePath(QStringLiteral("<img src=/dev/zero>"));
        QVERIFY(QDir().mkpath(folder));
        const QString keyFile = QDir(folder).filePath(kKeyFileName);
        KeyImage key = MakeDefaultBuffer(f.model, 1);
        Put(key, f.monitorId, kMonitorId);
        if (f.userId) Put(key, f.userId, kUserId);
        Put(key, f.hostName, kHostName);
        SetBufferCRC(key);
        {
            QFile out(keyFile);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(corvane::test::Bytes(key));
        }
        settings_->set(QStringLiteral("RecentFiles/File1"), keyFile);
        for (int n = 1; n <= 4; ++n)
            settings_->set(QStringLiteral("port/path%1").arg(n), kPortPath + QString::number(n));
        settings_->set(QStringLiteral("history/file"), dir_.filePath(QStringLiteral("h.sqlite")));

        // Every window of the family, as the program puts them together.
        Shell shell(f.model, 1, true);
        MainWindow& w = *shell.window;
        MakerInfo maker;
        maker.name = kMaker.toStdString();
        w.setMaker(maker);
        InstallReportCommands(w);
        InstallParameterForms(w);
        StartPanel* panel = InstallStartPanel(w);
        ConnectStartPanel(w, *panel, *InstallDesktopHabits(w));
        KeyLink* link = InstallKeyOperations(w);
        InstallKeyHistory(w);
        w.findChild<QMenu*>(QStringLiteral("mnuFileRecentMenu"))->actions().at(0)->trigger();
        QCOMPARE(shell.state.KeyFileName(), keyFile);
        QVERIFY(shell.dialogs.messages().empty());
        panel->grab();

        // The key, read back from a programmer that names its firmware with markup.
        HistoryEntry read;
        read.operation = HistoryOperation::Read;
        read.targetModel = f.model;
        read.targetType = 1;
        read.port = kPortPath.toStdString();
        read.firmware = kFirmware.toStdString();
        read.resultText = "Data Key Read Completed";
        read.ok = true;
        read.keyFile = keyFile.toStdString();
        read.image = key;
        FindKeyHistory(w)->record(read);

        OpenAllForms(w);
        if (f.model == 41) OpenParameterForm(w, "frmVtrCurrentSense");
        if (f.model == 50) OpenParameterForm(w, "frmVtr2SpecialFunction");
        w.mnuDatakeyBuffer_Click();
        w.action(QStringLiteral("mnuFileDisplayBuffer"))->trigger();
        const QString reportFile = QDir(folder).filePath(QStringLiteral("&Report <b>.txt"));
        shell.dialogs.answerFile(reportFile);
        w.action(QStringLiteral("mnuFileReportSaveAs"))->trigger();
        QVERIFY(QFile::exists(reportFile));
        w.action(QStringLiteral("mnuFileHistory"))->trigger();
        link->mnuPortSettings_Click();
        PracticeWindow practice(*FindPracticeProgrammer(*link));
        practice.show();
        WizardWindow wizard(w);
        wizard.show();
        AboutInfo aboutInfo;
        aboutInfo.maker = maker;
        AboutDialog about(aboutInfo, &w);
        about.show();
        w.mnuHelpContents_Click();
        QVERIFY(w.helpWindow());
        w.helpWindow()->search(QStringLiteral("key"));
        // What the system says about a port goes to the status bar as it is.
        w.setStatusPanelText(2, kFirmware);
        emit w.findChild<QMenu*>(QStringLiteral("mnuWindow"))->aboutToShow();

        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) top->grab();
        const std::vector<Shown> shown = EveryText();

        // Wherever a text from outside went, it shows as it is.
        const QString hostile[] = {kMonitorId, kUserId,    kHostName,    kFirmware, kPortPath,
                                   keyFile,    reportFile, kKeyFileName, dataHome_, kMaker};
        for (const Shown& s : shown) {
            for (const QString& h : hostile) {
                const bool given = s.source.contains(h) || s.source.contains(h.toHtmlEscaped()) ||
                                   s.source.contains(EscapeAccessKeys(h));
                if (given && !s.text.contains(h)) {
                    QFAIL(qPrintable(s.where + QStringLiteral(" shows \"") + s.text +
                                     QStringLiteral("\" for \"") + h + QLatin1Char('"')));
                }
            }
        }
        // And it went where it is expected.
        auto showsAt = [&shown](const QString& where, const QString& text) {
            for (const Shown& s : shown)
                if (s.where.contains(where) && s.text.contains(text)) return true;
            return false;
        };
        struct Expected {
            const char* where;
            QString text;
        };
        std::vector<Expected> expected = {
            {"cmdRecentFile(0) tooltip", keyFile},
            {"cmdRecentFile(0)", kKeyFileName},
            {"mnuFileRecentItem(0)", QStringLiteral("1 ") + keyFile},
            {"txtMonitorID", kMonitorId},
            {"lblMapping", kPortPath + QStringLiteral("1")},
            {"lblKeyFile", dataHome_},
            {"Panels(2)", kFirmware},
            {"frmHistory", kMonitorId},
            {"frmHistory", kPortPath},
            {"frmHistory", kFirmware},
            {"frmHistory", keyFile},
            {"frmReport", kMonitorId},
            {"mnuWindow", reportFile},
            {"lblMaker", kMaker},
        };
        if (f.userId) {
            expected.push_back({"txtUserID", kUserId});
            expected.push_back({"frmHistory", kUserId});
            expected.push_back({"frmReport", kUserId});
        }
        for (const Expected& e : expected) {
            QVERIFY2(showsAt(QString::fromLatin1(e.where), e.text),
                     qPrintable(QString::fromLatin1(e.where) + QStringLiteral(": ") + e.text));
        }
        // The history's cells show their text again when hovered.
        QVERIFY(showsAt(QStringLiteral("tooltip"), kMonitorId));

        QVERIFY2(ResidentBytes() - before < (400LL << 20),
                 qPrintable(QStringLiteral("resident size grew by %1 MB")
                                .arg((ResidentBytes() - before) >> 20)));
        practice.close();
        wizard.close();
    }

  private:
    QTemporaryDir dir_;
    QString dataHome_;
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(OutsideTextTest)
#include "outside_text_test.moc"
