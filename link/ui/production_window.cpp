// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ui/production_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/targets.h"
#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/icons.h"
#include "app/ui/main_window.h"
#include "keyimage/key_image.h"
#include "link/event_wait.h"
#include "link/install_paths.h"
#include "link/key_operations.h"
#include "link/result_codes.h"
#include "link/ui/key_link.h"
#include "params/unit_data.h"
#include "reports/parameter_check.h"
#include "reports/report_inputs.h"
#include "reports/ui/report_window.h"

namespace corvane {

namespace {

const QColor kGreen(0, 170, 60);
const QColor kYellow(240, 200, 0);
const QColor kRed(220, 30, 30);
constexpr int kPollMs = 300;

QString Counted(int count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

QLabel* ImageLine(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // File names and monitor names come from outside: shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A lamp is told as an indicator with its name, "lit" or "unlit" as its value, and checked
// while lit, so that a screen reader follows it as it blinks.
class AccessibleLamp : public QAccessibleWidget {
  public:
    explicit AccessibleLamp(StatusLamp* lamp) : QAccessibleWidget(lamp, QAccessible::Indicator) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return lamp()->lit() ? QStringLiteral("lit") : QStringLiteral("unlit");
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = lamp()->lit();
        return s;
    }

  private:
    StatusLamp* lamp() const { return static_cast<StatusLamp*>(widget()); }
};

QAccessibleInterface* LampFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("corvane::StatusLamp") && object && object->isWidgetType())
        return new AccessibleLamp(static_cast<StatusLamp*>(object));
    return nullptr;
}

}  // namespace

StatusLamp::StatusLamp(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    static const bool installed = [] {
        QAccessible::installFactory(&LampFactory);
        return true;
    }();
    (void)installed;
    setFixedSize(sizeHint());
}

void StatusLamp::setLit(bool lit) {
    if (lit_ == lit) return;
    lit_ = lit;
    update();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    QAccessibleValueChangeEvent value(this, lit ? QStringLiteral("lit") : QStringLiteral("unlit"));
    QAccessible::updateAccessibility(&value);
}

void StatusLamp::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void StatusLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour_.darker(140), 2));
    p.setBrush(lit_ ? QBrush(colour_) : Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

ProductionWindow::ProductionWindow(KeyLink& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      link_(link),
      soundFolder_(RuntimeFolder(QStringLiteral("DING.WAV"), RuntimeFileKind::Data)) {
    setObjectName(QStringLiteral("frmProduction"));
    setWindowTitle(QStringLiteral("Production Mode"));

    lblInsertKey_ = new QLabel(QStringLiteral("Insert the DataKey to be programmed."), this);
    lblInsertKey_->setObjectName(QStringLiteral("lblInsertKey"));
    lblInsertKey_->setWordWrap(true);
    QFont big = lblInsertKey_->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    lblInsertKey_->setFont(big);
    // The window keeps one size through every state: the longest text fits on one line, and
    // the text keeps its place while it is hidden during a write.
    const QFontMetrics metrics(big);
    lblInsertKey_->setFixedSize(
        metrics.horizontalAdvance(QStringLiteral("DataKey did NOT program correctly.")) + 24,
        metrics.height() * 2);
    QSizePolicy keep = lblInsertKey_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lblInsertKey_->setSizePolicy(keep);

    // Which image every key of the run gets, before the operator starts: a batch of keys
    // with the wrong image is what this window must not make unnoticed.
    auto* image = new QGroupBox(QStringLiteral("Image"), this);
    image->setObjectName(QStringLiteral("fraImage"));
    auto* imageLines = new QVBoxLayout(image);
    lblImageFile_ = ImageLine("lblImageFile", image);
    lblImageTarget_ = ImageLine("lblImageTarget", image);
    lblImageMonitor_ = ImageLine("lblImageMonitor", image);
    lblImageCheck_ = ImageLine("lblImageCheck", image);
    for (QLabel* line : {lblImageFile_, lblImageTarget_, lblImageMonitor_, lblImageCheck_}) {
        line->setFixedWidth(lblInsertKey_->width());
        imageLines->addWidget(line);
    }

    auto* frame = new QGroupBox(QStringLiteral("Status"), this);
    frame->setObjectName(QStringLiteral("fraStatus"));
    auto* grid = new QGridLayout(frame);
    const char* const captions[] = {"Ready", "Writing Key", "Done"};
    const QColor colours[] = {kGreen, kYellow, kRed};
    for (int i = 0; i < 3; ++i) {
        auto* lamp = new StatusLamp(colours[i], frame);
        lamp->setObjectName(QStringLiteral("shpStatus(%1)").arg(i));
        lamp->setAccessibleName(QString::fromLatin1(captions[i]) + QStringLiteral(" lamp"));
        auto* label = new QLabel(QString::fromLatin1(captions[i]), frame);
        label->setObjectName(QStringLiteral("lblStatus(%1)").arg(i));
        grid->addWidget(lamp, i, 0);
        grid->addWidget(label, i, 1);
        lamps_[static_cast<std::size_t>(i)] = lamp;
        auto* timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("tmrBlink(%1)").arg(i));
        timer->setInterval(kPollMs);
        connect(timer, &QTimer::timeout, lamp, &StatusLamp::toggle);
        tmrBlink_[static_cast<std::size_t>(i)] = timer;
    }
    // How many keys this window has programmed and how many failed: after the second key the
    // lamps look as after the first, and a technician writing a batch must not lose count.
    lblProgrammed_ = new QLabel(frame);
    lblProgrammed_->setObjectName(QStringLiteral("lblProgrammed"));
    lblFailed_ = new QLabel(frame);
    lblFailed_->setObjectName(QStringLiteral("lblFailed"));
    grid->addWidget(lblProgrammed_, 3, 0, 1, 3);
    grid->addWidget(lblFailed_, 4, 0, 1, 3);
    // Why the last failed key failed: the lamps go out when the key is pulled, the reason
    // stays until the next key is written.
    lblLastFailure_ = new QLabel(frame);
    lblLastFailure_->setObjectName(QStringLiteral("lblLastFailure"));
    lblLastFailure_->setTextFormat(Qt::PlainText);
    lblLastFailure_->setWordWrap(true);
    lblLastFailure_->setFixedWidth(lblInsertKey_->width() - 30);
    lblLastFailure_->setMinimumHeight(QFontMetrics(lblLastFailure_->font()).height() * 2);
    lblLastFailure_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(lblLastFailure_, 5, 0, 1, 3);
    showCounts();

    imgExclamation_ = new QLabel(frame);
    imgExclamation_->setObjectName(QStringLiteral("imgExclamation"));
    imgExclamation_->setPixmap(ExclamationPixmap(22));
    imgExclamation_->setAccessibleName(QStringLiteral("Failed"));
    grid->addWidget(imgExclamation_, 2, 2);
    grid->setColumnStretch(1, 1);

    cmdControl_ = new QPushButton(QStringLiteral("&Begin"), this);
    cmdControl_->setObjectName(QStringLiteral("cmdControl"));
    cmdControl_->setDefault(true);
    connect(cmdControl_, &QPushButton::clicked, this, &ProductionWindow::cmdControl_Click);

    mmDing_ = new QSoundEffect(this);
    mmDing_->setObjectName(QStringLiteral("mmDing"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdControl_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInsertKey_);
    layout->addWidget(image);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Opening: Ready lit, the others out, Done red; production mode polls the key itself.
    lamps_[kReady]->setLit(true);
    imgExclamation_->hide();
    lblInsertKey_->setText(QStringLiteral("Press Begin when ready to start."));
    describeImage(link_.OperationImage());
    link_.window().keyPresentTimer()->stop();
    link_.setProductionOpen(true);
}

ProductionWindow::~ProductionWindow() {
    mmDing_->stop();
    link_.restartPresenceTimer();
    link_.setProductionOpen(false);
}

QString ProductionWindow::lastFailure() const {
    return lblLastFailure_->property("reason").toString();
}

void ProductionWindow::describeImage(const KeyImage& image) {
    const AppState& state = link_.state();
    const auto elided = [](QLabel* line, const QString& text) {
        line->setText(line->fontMetrics().elidedText(text, Qt::ElideMiddle, line->maximumWidth()));
    };
    const QString file = state.KeyFileName() == kUnsavedFileName
                             ? QStringLiteral("Unsaved image")
                             : QFileInfo(state.KeyFileName()).fileName();
    elided(lblImageFile_, QStringLiteral("Key file: ") + file);
    elided(lblImageTarget_,
           QStringLiteral("Target: ") + QString::fromStdString(TargetName(
                                            state.options.TargetModel, state.options.TargetType)));
    const MonitorTexts monitor = MonitorTextsOf(image, state.options.TargetModel);
    elided(lblImageMonitor_, QStringLiteral("Monitor ID: %1   Name: %2")
                                 .arg(QString::fromStdString(monitor.id).trimmed(),
                                      QString::fromStdString(monitor.name).trimmed()));

    const ParameterCheckResult check = CheckParameters(image, CheckContext(ReportInputsOf(state)));
    checkRan_ = check.ran;
    checkErrors_ = check.errors;
    checkWarnings_ = check.warnings;
    QString verdict;
    if (!check.ran) {
        verdict = QStringLiteral("not run");
    } else if (check.errors == 0 && check.warnings == 0) {
        verdict = QStringLiteral("no findings");
    } else {
        verdict = Counted(check.errors, "error", "errors") + QStringLiteral(", ") +
                  Counted(check.warnings, "warning", "warnings");
    }
    lblImageCheck_->setText(QStringLiteral("Parameter check: ") + verdict);
}

bool ProductionWindow::confirmImage(const KeyImage& image) {
    describeImage(image);
    const AppState& state = link_.state();
    QStringList reasons;
    if (!checkRan_) {
        reasons << QStringLiteral("The image has not passed a parameter check.");
    } else if (checkErrors_ > 0) {
        reasons << QStringLiteral("The parameter check finds %1 in this image.")
                       .arg(Counted(checkErrors_, "error", "errors"));
    }
    if (state.BufferModified() || state.KeyFileName() == kUnsavedFileName) {
        reasons << QStringLiteral("The image has changes not saved to a key file.");
    }
    if (reasons.isEmpty()) return true;
    return link_.window().dialogs().askYesNo(
        windowTitle(), reasons.join(QStringLiteral("\r\n")) +
                           QStringLiteral("\r\n\r\nWrite every key of this run with it?"));
}

bool ProductionWindow::blinking(int index) const {
    return tmrBlink_[static_cast<std::size_t>(index)]->isActive();
}

void ProductionWindow::play(const QString& fileName) {
    lastSound_ = fileName;
    // A missing or unplayable file, or no audio device, plays nothing; nothing waits for it.
    mmDing_->stop();
    mmDing_->setSource(QUrl::fromLocalFile(QDir(soundFolder_).filePath(fileName)));
    mmDing_->play();
}

void ProductionWindow::cmdControl_Click() {
    if (!running_) {
        // Asked once for the run, so that no key is written with an image the operator has
        // not seen fail its check or go unsaved; No goes back to the image.
        if (!confirmImage(link_.OperationImage())) {
            finish();
            return;
        }
        cmdControl_->setText(QStringLiteral("Exit"));
        running_ = true;
        tmrBlink_[kReady]->start();
        KeyImage image = link_.state().KeyBuffer();
        SetBufferCRC(image);
        link_.state().setKeyBuffer(image);
        // Every key of the run gets this image, whatever happens to the image under edit.
        image_ = link_.OperationImage();
        ProductionLoop();
        finish();
        return;
    }
    cmdControl_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    running_ = false;
    // A running loop notices at its next check; the Begin path then closes the window.
    if (!loopActive_) finish();
}

void ProductionWindow::showCounts() {
    lblProgrammed_->setText(QStringLiteral("Keys programmed: %1").arg(programmed_));
    lblFailed_->setText(QStringLiteral("Keys failed: %1").arg(failed_));
}

void ProductionWindow::countOutcome(bool programmed) {
    ++(programmed ? programmed_ : failed_);
    showCounts();
}

void ProductionWindow::ProductionLoop() {
    loopActive_ = true;
    while (true) {
        lblInsertKey_->setText(QStringLiteral("Insert the DataKey to be programmed."));
        lblInsertKey_->show();
        do {
            events::DelayMs(kPollMs);
            QCoreApplication::processEvents();
            if (!running_) break;
            link_.KeyPresentStatus();
        } while (!link_.KeyPresent() && running_);
        if (!running_) break;

        tmrBlink_[kReady]->stop();
        lamps_[kReady]->setLit(false);
        lamps_[kWriting]->setLit(true);
        tmrBlink_[kWriting]->start();
        lblInsertKey_->hide();
        lblLastFailure_->clear();
        lblLastFailure_->setProperty("reason", QString());
        events::DelayMs(500);

        // The image as it stood at Begin: no questions, no check, no stamping. The copy is
        // what the key gets and what the history keeps, whatever happens to the buffer.
        const KeyWriteOutcome written = WriteKeyImage(link_.device(), image_);
        countOutcome(written.ok());
        // Asked once: a history that cannot give a number leaves the whole run without one
        // (0) rather than with a number another run may have.
        if (!runNumber_) runNumber_ = link_.nextProductionRun();
        emit link_.operationDone({KeyOperationDone::ProductionWrite, written.result,
                                  written.message(), written.ok(), image_, *runNumber_,
                                  ++runPlace_});

        tmrBlink_[kWriting]->stop();
        lamps_[kWriting]->setLit(false);
        lamps_[kDone]->setLit(true);
        QString sound;
        if (!written.ok()) {
            lamps_[kDone]->setColour(kRed);
            imgExclamation_->show();
            lblInsertKey_->setText(QStringLiteral("DataKey did NOT program correctly."));
            const std::string_view decoded = Datakey_Error_decode(written.result);
            const QString reason =
                QString::fromUtf8(decoded.data(), static_cast<qsizetype>(decoded.size()));
            lblLastFailure_->setProperty("reason", reason);
            lblLastFailure_->setText(QStringLiteral("Last key failed: ") + reason);
            sound = QStringLiteral("DONG.WAV");
        } else {
            lamps_[kDone]->setColour(kGreen);
            lblInsertKey_->setText(QStringLiteral("DataKey programmed correctly."));
            sound = QStringLiteral("DING.WAV");
        }
        lblInsertKey_->show();
        play(sound);

        do {
            events::DelayMs(kPollMs);
            QCoreApplication::processEvents();
            if (!running_) break;
            link_.KeyPresentStatus();
        } while (link_.KeyPresent() && running_);
        if (!running_) break;

        lamps_[kDone]->setLit(false);
        imgExclamation_->hide();
        lamps_[kReady]->setLit(true);
    }
    loopActive_ = false;
}

void ProductionWindow::finish() {
    if (closing_) return;
    closing_ = true;
    events::DelayMs(500);
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    done(QDialog::Accepted);
}

void ProductionWindow::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // While keys are being programmed the title bar's close is Exit: the loop ends at its
    // next check and closes the window itself.
    event->ignore();
    if (!running_) {
        finish();
    } else if (cmdControl_->isEnabled()) {
        cmdControl_Click();
    }
}

void ProductionWindow::reject() {
    // Esc always leaves: before Begin it closes the window, afterwards it is Exit. It never
    // starts writing keys.
    if (!running_) {
        finish();
    } else if (cmdControl_->isEnabled()) {
        cmdControl_Click();
    }
}

void ShowProductionMode(KeyLink& link) {
    ProductionWindow window(link, &link.window());
    window.adjustSize();
    const QRect area = link.window().frameGeometry();
    window.move(area.x() + (area.width() - window.width()) / 2,
                area.y() + (area.height() - window.height()) / 2);
    // Modal to the main window only: the practice programmer's window, where keys go in and
    // out, stays usable beside it.
    window.setWindowModality(Qt::WindowModal);
    window.exec();
}

}  // namespace corvane
