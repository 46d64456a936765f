// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the help, made at build time from the program itself: the main window and
// every parameter form of each family, shown offscreen and grabbed, their frames numbered and
// named in a key beside the picture; and two drawings, the signal head of a flashing yellow
// arrow and the permissive matrix. A change to a window changes its picture with the next
// build.
//
//   corvane-helpshots <folder>   writes <folder>/<Tag>/<window>.png (Tag: Vtr, Vtr2, Rpn) and
//                                <folder>/fya-head.png, <folder>/permissive-matrix.png
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/targets.h"
#include "app/ui/app_state.h"
#include "app/ui/main_window.h"
#include "app/ui/scripted_dialogs.h"
#include "keyimage/ui/key_file_commands.h"
#include "params/byte_map.h"
#include "params/ui/parameter_form.h"
#include "params/ui/parameter_forms.h"

using namespace corvane;

namespace {

// Width of the white key column added to the right of each grabbed picture. The label box in
// WithCallouts is sized from this value so the label ends at the image edge.
constexpr int kKeyWidth = 300;
// The red shared by the numbered marks, the key discs, the ring around the ticked matrix box and
// the matrix pointer line.
const QColor kCallout(200, 30, 30);

// Removes the '&' mnemonic markers so a frame titled "&Options" reads "Options" in the key.
// FramesOf also uses the stripped title to skip untitled frames.
QString GroupTitle(const QGroupBox* box) {
    return QString(box->title()).remove(QLatin1Char('&'));
}

// A picture of `shot` with a numbered mark on each place and, at its right, the key naming
// them.
QImage WithCallouts(const QPixmap& shot, const std::vector<std::pair<QPoint, QString>>& places) {
    // The image is as tall as the shot or as the key list, whichever is taller. For 10 places the
    // key needs 16 + 22*10 + 16 = 252, so a 200-px form gets 52 white rows below it.
    const int lineHeight = 22;
    const int height =
        std::max(shot.height(), 16 + lineHeight * static_cast<int>(places.size()) + 16);
    QImage image(shot.width() + kKeyWidth, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 0, shot);
    QFont font = QApplication::font();
    font.setBold(true);
    p.setFont(font);
    // Numbers are 1-based and follow the vector order, so the caller decides the numbering.
    // FramesOf sorts its frames before adding the buttons.
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QString number = QString::number(i + 1);
        // The place point is the top-left corner of the 20x20 disc, so the mark sits just below
        // and to the right of the point given.
        const QRect mark(places[i].first.x(), places[i].first.y(), 20, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(kCallout);
        p.drawEllipse(mark);
        p.setPen(Qt::white);
        p.drawText(mark, Qt::AlignCenter, number);
        const QRect keyMark(shot.width() + 12, 12 + lineHeight * static_cast<int>(i), 20, 20);
        // The brush is still kCallout from the mark above, so the key disc gets the same red
        // without setting it again.
        p.setPen(Qt::NoPen);
        p.drawEllipse(keyMark);
        p.setPen(Qt::white);
        p.drawText(keyMark, Qt::AlignCenter, number);
        p.setPen(Qt::black);
        // The label starts 28 px right of the key disc and is 20 + kKeyWidth - 60 = 260 px wide.
        // It ends at shot.width() + 12 + 28 + 260 = shot.width() + 300, the right edge of the
        // image.
        p.drawText(keyMark.translated(28, 0).adjusted(0, 0, kKeyWidth - 60, 0),
                   Qt::AlignVCenter | Qt::AlignLeft, places[i].second);
    }
    return image;
}

// The frames of a form that no other frame holds, in reading order.
std::vector<std::pair<QPoint, QString>> FramesOf(QWidget* form) {
    std::vector<std::pair<QPoint, QString>> places;
    // findChildren searches all descendants, not only direct children, so nested frames are found
    // too and are filtered out below.
    for (QGroupBox* box : form->findChildren<QGroupBox*>()) {
        if (!box->isVisible() || GroupTitle(box).isEmpty()) continue;
        bool inner = false;
        // Walks the ancestors up to the form. Any QGroupBox on the way makes this frame an inner
        // one, so only the outermost titled frames get a number.
        for (QWidget* w = box->parentWidget(); w && w != form; w = w->parentWidget())
            inner = inner || qobject_cast<QGroupBox*>(w);
        if (inner) continue;
        // The mark goes 2 px right of the frame's top-left corner, in form coordinates, so it
        // lands on the frame's title line in the grab of the form.
        places.emplace_back(box->mapTo(form, QPoint(2, 0)), GroupTitle(box));
    }
    // Rows are bands 40 px high. Points at y 45 and y 70 share band 1 and are ordered by x. Points
    // at y 79 and y 81 fall in bands 1 and 2 and are ordered by y.
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return a.first.y() / 40 != b.first.y() / 40 ? a.first.y() < b.first.y()
                                                    : a.first.x() < b.first.x();
    });
    // The buttons along the foot.
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
        const QString name = b->objectName();
        if (b->isVisible() &&
            (name == QLatin1String("cmdSavetoBuffer") || name == QLatin1String("cmdDefault")))
            places.emplace_back(b->mapTo(form, QPoint(2, 2)),
                                QString(b->text()).remove(QLatin1Char('&')));
    }
    return places;
}

// Creates the folder before writing. On failure it reports the path on stderr and returns false
// rather than stopping, so the remaining pictures are still written.
bool Save(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "corvane-helpshots: cannot write %s\n", qPrintable(path));
    return false;
}

// Builds a fresh state and main window for each model, so forms from one family never appear in
// another family's pictures. The commands and forms are installed before show.
bool FamilyPictures(int model, const QDir& out) {
    AppState state;
    state.options.TargetModel = static_cast<std::int16_t>(model);
    state.options.TargetType = 1;
    ScriptedDialogs dialogs;
    MainWindow window(state, dialogs);
    window.prepare();
    InstallKeyImageCommands(window);
    InstallParameterForms(window);
    window.resize(900, 620);
    window.show();
    NewCommand(window);
    // Lets pending events, such as those from show and resize, run before the window is grabbed.
    QApplication::processEvents();
    const Family family = FamilyOf(model);
    const QString tag = QString::fromLatin1(FamilyName(family));

    std::vector<std::pair<QPoint, QString>> parts;
    // The grab is of the whole window, so each bar's pos() in window coordinates is also its place
    // in the picture.
    if (QMenuBar* menu = window.menuBar()) parts.emplace_back(menu->pos() + QPoint(4, 0), "Menus");
    if (auto* bar = window.findChild<QToolBar*>())
        parts.emplace_back(bar->pos() + QPoint(4, 4), "Toolbar");
    if (QStatusBar* status = window.statusBar())
        parts.emplace_back(status->pos() + QPoint(4, 0), "Status bar: key, port, target");
    bool ok = Save(WithCallouts(window.grab(), parts), out.filePath(tag + "/frmMain.png"));

    // A form that fails to open is skipped without counting as a failure. CloseAllForms after each
    // grab makes each picture show only its own form.
    for (const FormInfo& f : FormsOf(family)) {
        ParameterForm* form = OpenParameterForm(window, f.name);
        if (!form) continue;
        QApplication::processEvents();
        const QString name =
            QString::fromLatin1(f.name.data(), static_cast<qsizetype>(f.name.size()));
        // Save is called before "&& ok", so an earlier failure does not short-circuit the later
        // saves.
        ok = Save(WithCallouts(form->grab(), FramesOf(form)),
                  out.filePath(tag + "/" + name + ".png")) &&
             ok;
        window.CloseAllForms();
    }
    state.setBufferModified(false);
    return ok;
}

// An arrow pointing left inside `r`.
void LeftArrow(QPainter& p, const QRectF& r, const QColor& colour) {
    // s is 30% of the box width. In a 60-px lamp s = 18: the tip is at cx - 18, the head's base is
    // at cx and 28.8 tall, and the shaft runs from cx to cx + 18 and is 10.8 tall.
    const qreal cx = r.center().x();
    const qreal cy = r.center().y();
    const qreal s = r.width() * 0.3;
    QPolygonF head;
    head << QPointF(cx - s, cy) << QPointF(cx, cy - s * 0.8) << QPointF(cx, cy + s * 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
    p.drawRect(QRectF(cx, cy - s * 0.3, s, s * 0.6));
}

// A four-section flashing-yellow-arrow head and the channel behind each section.
QImage FyaHeadDrawing() {
    // Lamps are 60 px high and 78 px apart, with tops at 32, 110, 188 and 266. The last ends at
    // 326, inside the housing, which ends at 340.
    QImage image(520, 360, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(30, 20, 90, 320), 10, 10);
    struct Section {
        QColor colour;
        const char* text;
        bool olp;
    };
    const Section sections[] = {
        {QColor(220, 30, 30), "Red arrow: OLP channel (R)", true},
        {QColor(240, 190, 20), "Steady yellow arrow: OLP channel (Y)", true},
        {QColor(240, 190, 20), "Flashing yellow arrow: OLP channel (fY)", true},
        {QColor(30, 170, 60), "Green arrow: protected channel (G)", false},
    };
    QFont font = QApplication::font();
    font.setPointSize(11);
    p.setFont(font);
    for (int i = 0; i < 4; ++i) {
        const QRectF lamp(45, 32 + i * 78, 60, 60);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(15, 15, 15));
        p.drawEllipse(lamp);
        LeftArrow(p, lamp, sections[i].colour);
        // Only the third section, the flashing yellow one, gets rays.
        if (i == 2) {
            // Flashing: rays around the arrow.
            p.setPen(QPen(sections[i].colour, 2));
            // Eight rays at 45-degree steps, from radius 34 to 40, just outside the lamp's 30-px
            // radius.
            for (int k = 0; k < 8; ++k) {
                const qreal a = k * 3.14159 / 4;
                const QPointF c = lamp.center();
                p.drawLine(c + QPointF(std::cos(a) * 34, std::sin(a) * 34),
                           c + QPointF(std::cos(a) * 40, std::sin(a) * 40));
            }
        }
        // The lead line runs from 5 px right of the housing edge to x = 170. It is blue for the
        // three OLP sections and green for the protected one, and its text starts at x = 178.
        p.setPen(QPen(sections[i].olp ? QColor(31, 63, 111) : QColor(30, 120, 50), 2));
        p.drawLine(QPointF(125, lamp.center().y()), QPointF(170, lamp.center().y()));
        p.setPen(Qt::black);
        p.drawText(QRectF(178, lamp.top(), 340, 60), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromLatin1(sections[i].text));
    }
    return image;
}

// Channels 1 to 8 of a permissive matrix with the pair 2-6 ticked and marked.
QImage PermissiveMatrixDrawing() {
    const int cell = 34;
    const int left = 70;
    const int top = 50;
    // 70 + 8*34 + 250 = 592 px wide and 50 + 8*34 + 30 = 352 px tall. The extra 250 px on the
    // right hold the note.
    QImage image(left + cell * 8 + 250, top + cell * 8 + 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = QApplication::font();
    font.setPointSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(left, 8, cell * 8, 20), Qt::AlignCenter, QStringLiteral("Channel"));
    for (int n = 1; n <= 8; ++n) {
        p.drawText(QRect(left + (n - 1) * cell, top - 22, cell, 20), Qt::AlignCenter,
                   QString::number(n));
        p.drawText(QRect(left - 40, top + (n - 1) * cell, 34, cell),
                   Qt::AlignVCenter | Qt::AlignRight, QString::number(n));
    }
    for (int row = 1; row <= 8; ++row) {
        // Only cells above the diagonal (col > row) are drawn, so each pair appears once and no
        // channel is paired with itself: 28 boxes in all.
        for (int col = row + 1; col <= 8; ++col) {
            const QRect box(left + (col - 1) * cell + 6, top + (row - 1) * cell + 6, cell - 12,
                            cell - 12);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            p.drawRect(box);
            // The 2-6 box is at x = 70 + 5*34 + 6 = 246, y = 50 + 34 + 6 = 90 and is 22 px square.
            // It gets a tick and a red ring 7 px outside it.
            if (row == 2 && col == 6) {
                p.setPen(QPen(Qt::black, 2));
                p.drawLine(box.topLeft() + QPoint(4, 11), box.topLeft() + QPoint(9, 17));
                p.drawLine(box.topLeft() + QPoint(9, 17), box.topLeft() + QPoint(18, 4));
                p.setPen(QPen(kCallout, 3));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(box.adjusted(-7, -7, 7, 7));
            }
        }
    }
    p.setPen(kCallout);
    // y = 50 + 34 + 17 = 101, the middle of row 2. The line starts near the ring around the 2-6
    // box and runs 20 px past the grid to the note.
    const int y = top + cell + cell / 2;
    p.drawLine(left + cell * 6 - 2, y, left + cell * 8 + 20, y);
    p.setPen(Qt::black);
    p.drawText(QRect(left + cell * 8 + 26, y - 50, 220, 100), Qt::AlignVCenter | Qt::TextWordWrap,
               QStringLiteral("Ticked: channels 2 and 6 may be green together. "
                              "Every box left clear is a conflict."));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, because the platform plugin is chosen then. An
    // existing QT_QPA_PLATFORM setting is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication, which removes the Qt options it recognises from argc and argv,
    // so those options do not break the count.
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane-helpshots <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    // FamilyPictures is called before "&& ok", so every model is drawn even after a failure.
    for (int model : {40, 50, 8}) ok = FamilyPictures(model, out) && ok;
    ok = Save(FyaHeadDrawing(), out.filePath(QStringLiteral("fya-head.png"))) && ok;
    ok = Save(PermissiveMatrixDrawing(), out.filePath(QStringLiteral("permissive-matrix.png"))) &&
         ok;
    // Exit code 1 means at least one picture could not be written; usage errors exit with 2.
    return ok ? 0 : 1;
}
