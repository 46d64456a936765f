// SPDX-License-Identifier: GPL-3.0-or-later
// The key operations of the Datakey menu and the presence poll, queued through
// RequestKeyOperation so that only one of them talks to the device at a time.
#include <QApplication>
#include <QProgressBar>
#include <QTimer>

#include <optional>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/version.h"
#include "keyimage/key_image.h"
#include "link/key_operations.h"
#include "link/result_codes.h"
#include "link/ui/key_link.h"
#include "link/ui/production_window.h"
#include "reports/parameter_check.h"
#include "reports/ui/check_log.h"
#include "reports/ui/compare_commands.h"

namespace corvane {

namespace {

const QString kProduct = QString::fromUtf8(kProductName);

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

QString KeyLink::title() const {
    return window_.windowTitle();
}

void KeyLink::RequestKeyOperation(int kind) {
    if (kind == kPresence) {
        if (presencePending_) return;
        // A poll that comes while the loop runs is dropped: the loop is talking to the device.
        if (!busy_) presencePending_ = true;
    } else {
        bool& pending = kind == kRead     ? readPending_
                        : kind == kWrite  ? writePending_
                        : kind == kVerify ? verifyPending_
                                          : comparePending_;
        if (pending) return;
        pending = true;
    }
    if (busy_) return;
    busy_ = true;
    while (readPending_ || writePending_ || verifyPending_ || comparePending_ || presencePending_) {
        // Each flag is cleared only once its operation has finished, so the same request made
        // again meanwhile is absorbed.
        if (readPending_) {
            DatakeyRead();
            readPending_ = false;
        }
        if (writePending_) {
            DatakeyWrite();
            writePending_ = false;
        }
        if (verifyPending_) {
            DataKeyVerify();
            verifyPending_ = false;
        }
        if (comparePending_) {
            DataKeyCompare();
            comparePending_ = false;
        }
        if (presencePending_) {
            KeyPresentStatus();
            presencePending_ = false;
        }
    }
    busy_ = false;
    closeWhenIdle();
}

void KeyLink::tmrKeyPresent_Timer() {
    if (!state().ProgrammerConnected) {
        window_.setStatusPanelText(
            2, QStringLiteral("Status = Corvane Programming Tool Not Connected"));
        return;
    }
    if (window_.isMenuDropped()) return;
    QTimer* timer = window_.keyPresentTimer();
    timer->stop();
    RequestKeyOperation(kPresence);
    restartPresenceTimer();
}

void KeyLink::KeyPresentStatus() {
    const std::int32_t result =
        UseProgrammingTool() ? tool_->ztxIsKeyInserted() : reader_.isKeyInserted();
    keyPresent_ = result == kResultOk;
    window_.setStatusPanelText(2, Text(std::string(PresenceStatusText(result))));
    if (UseProgrammingTool() && result == kResultOk) {
        state().FirmwareVersion = tool_->FirmwareVersion();
        state().FirmwareRevision = tool_->FirmwareRevision();
    }
}

void KeyLink::beginTransfer(const QString& status) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    window_.keyPresentTimer()->stop();
    window_.setStatusPanelText(2, status);
    if (progress_) {
        progress_->setRange(0, UseProgrammingTool() ? kBlockCount : 0);
        progress_->setValue(0);
        progress_->show();
    }
    QCoreApplication::processEvents();
}

void KeyLink::restartPresenceTimer() {
    // Once the window has started to close it has stopped the timer for good.
    if (!exiting_) window_.keyPresentTimer()->start();
}

void KeyLink::endTransfer() {
    if (progress_) progress_->hide();
    restartPresenceTimer();
    QApplication::restoreOverrideCursor();
}

KeyImage KeyLink::OperationImage() const {
    return state().KeyBuffer();
}

void KeyLink::showFailedTransferStatus(std::int32_t result) {
    // A key that is not there is the key's state, which the panel shows between operations;
    // after any other failure the panel is empty until the next poll.
    if (result == kResultKeyNotPresent) {
        keyPresent_ = false;
        window_.setStatusPanelText(2, Text(std::string(PresenceStatusText(result))));
    } else {
        window_.setStatusPanelText(2, QString());
    }
}

void KeyLink::showProgress(int done, int count) {
    if (!progress_ || !progress_->isVisible()) return;
    progress_->setRange(0, count);
    progress_->setValue(done);
}

void KeyLink::DatakeyRead() {
    AppState& s = state();
    const auto keepForms = [this] {
        return !dialogs().askYesNo(title(), QStringLiteral("Form parameters have been modified."
                                                           "\r\nReading the data key will cause "
                                                           "changes to be lost.\r\n\r\n"
                                                           "Continue reading key?"));
    };
    const auto keepBuffer = [this] {
        return !dialogs().askYesNo(
            title(), QStringLiteral("The Data Key buffer contents have been modified but not "
                                    "written to a key.\r\nReading the data key will cause "
                                    "changes to be lost.\r\n\r\nContinue reading key?"));
    };
    const bool formsDirty = window_.anyFormDirty();
    if (formsDirty && keepForms()) return;
    if (s.BufferModified() && keepBuffer()) return;
    const KeyImage before = s.KeyBuffer();
    beginTransfer(QStringLiteral("Status = Reading Data Key"));
    // The key is read into a scratch image: the image under edit is replaced only by a
    // complete read with a valid check value, so a failed read loses nothing.
    KeyImage scratch = s.KeyBuffer();
    const KeyReadOutcome outcome = ReadKeyInto(device(), scratch);
    endTransfer();
    emit operationDone(
        {KeyOperationDone::Read, outcome.result, outcome.message(), outcome.ok(), scratch});
    if (outcome.result != kResultOk) {
        showFailedTransferStatus(outcome.result);
        dialogs().inform(kProduct, Text(outcome.message()));
    } else {
        window_.setStatusPanelText(2, QStringLiteral("Status = Data Key Read Completed"));
        if (!outcome.checkValueValid) {
            dialogs().inform(kProduct, Text(outcome.message()));
        } else if ((!formsDirty && window_.anyFormDirty() && keepForms()) ||
                   (s.BufferModified() && s.KeyBuffer() != before && keepBuffer())) {
            // Changes made while the key was being read are asked about as those made before;
            // kept, the key's contents are still in the history.
        } else {
            window_.replaceImage(scratch, ImageOrigin::sameFile());
            dialogs().inform(kProduct, QStringLiteral("Data Key Read Completed"));
            const HeaderCheckResult check = CheckImageHeader(
                s.KeyBuffer(), s.options.TargetModel, /*fromKey=*/true, s.AppBufferValid(),
                {kVersionMajor, kVersionMinor, window_.maker().webAddress});
            s.setAppBufferValid(check.appBufferValid);
            for (const UserMessage& m : check.messages) dialogs().show(m);
        }
    }
    s.setParameterCheckDone(false);
}

void KeyLink::DatakeyWrite() {
    AppState& s = state();
    if (window_.anyFormDirty() &&
        !dialogs().askYesNo(title(),
                            QStringLiteral("Form parameters have been modified, but not saved to "
                                           "the Buffer.\r\nWriting the data key will not utilize "
                                           "these form changes until they are saved to the "
                                           "Buffer.\r\n\r\nContinue writing key?"))) {
        return;
    }
    if (!s.ParameterCheckDone()) {
        // The check asks its own question about unsaved forms; declined, it reports nothing
        // and the write goes on.
        const std::optional<ParameterCheckResult> check = RunParameterCheck(window_);
        if (check && (check->errors > 0 || check->warnings > 0)) {
            ShowParameterCheckLog(
                window_, QString::fromLatin1(check->text.data(), qsizetype(check->text.size())),
                check->findings);
            const DialogAnswer answer = dialogs().message(
                {QStringLiteral("Parameter Check Errors"),
                 QStringLiteral("The Parameter Check indicates potential problems.\r\n"
                                "Warnings = %1\r\nErrors = %2\r\n\r\nContinue with the Data "
                                "Key Write Operation?")
                     .arg(check->warnings)
                     .arg(check->errors),
                 // Enter alone must not write a key the check found faults in.
                 MessageIcon::None, DialogButtons::YesNo, DialogAnswer::No});
            if (answer != DialogAnswer::Yes) return;
        } else if (check) {
            CloseParameterCheckLog(window_);
        }
    }
    {
        KeyImage image = s.KeyBuffer();
        bool appBufferValid = s.AppBufferValid();
        PrepareKeyImage(image, s.options.TargetModel, appBufferValid);
        s.setKeyBuffer(image);
        s.setAppBufferValid(appBufferValid);
    }
    const KeyImage sent = OperationImage();

    beginTransfer(QStringLiteral("Status = Writing Data Key"));
    const KeyWriteOutcome written = WriteKeyImage(device(), sent);
    endTransfer();
    emit operationDone(
        {KeyOperationDone::Write, written.result, written.message(), written.ok(), sent});
    if (!written.ok()) {
        showFailedTransferStatus(written.result);
        dialogs().inform(kProduct, Text(written.message()));
        return;
    }
    window_.setStatusPanelText(2, QStringLiteral("Status = Data Key Write Completed"));
    dialogs().inform(kProduct, Text(written.message()));
    // New, Open or a form's save may have changed the image under edit during the write; it
    // counts as written only while it still is what went to the key.
    if (s.KeyBuffer() == sent) s.setBufferModified(false);
}

void KeyLink::DataKeyVerify() {
    beginTransfer(QStringLiteral("Status = Verifying Data Key"));
    const KeyVerifyOutcome outcome = VerifyKeyAgainst(device(), OperationImage());
    endTransfer();
    emit operationDone({KeyOperationDone::Verify, outcome.result, outcome.message(), outcome.ok(),
                        outcome.keyImage});
    const bool compared =
        outcome.verdict == VerifyVerdict::Same || outcome.verdict == VerifyVerdict::Different;
    if (compared) {
        window_.setStatusPanelText(2, QStringLiteral("Status = Data Key Verify Completed"));
    } else {
        showFailedTransferStatus(outcome.result);
    }
    dialogs().inform(kProduct, Text(outcome.message()));
}

void KeyLink::DataKeyCompare() {
    beginTransfer(QStringLiteral("Status = Reading Data Key"));
    KeyImage scratch{};
    const KeyReadOutcome outcome = ReadKeyInto(device(), scratch);
    endTransfer();
    emit operationDone({KeyOperationDone::Compare, outcome.result, outcome.message(),
                        outcome.result == kResultOk, scratch});
    if (outcome.result != kResultOk) {
        showFailedTransferStatus(outcome.result);
        dialogs().inform(kProduct, Text(outcome.message()));
        return;
    }
    window_.setStatusPanelText(2, QStringLiteral("Status = Data Key Read Completed"));
    // A key whose check value is wrong is still compared; the report shows the check value.
    if (!outcome.checkValueValid) dialogs().inform(kProduct, Text(outcome.message()));
    ShowKeyDifferences(window_, scratch, QStringLiteral("Data Key"));
}

void KeyLink::runDatakeyCommand(int kind) {
    QAction* datakey = window_.action(QStringLiteral("mnuDatakey"));
    datakey->setEnabled(false);
    RequestKeyOperation(kind);
    // A device lost meanwhile leaves the menu off until the port is open again.
    datakey->setEnabled(state().ProgrammerConnected);
}

void KeyLink::mnuDatakeyRead_Click() {
    runDatakeyCommand(kRead);
}
void KeyLink::mnuDatakeyWrite_Click() {
    runDatakeyCommand(kWrite);
}
void KeyLink::mnuDatakeyVerify_Click() {
    runDatakeyCommand(kVerify);
}
void KeyLink::mnuDatakeyCompare_Click() {
    runDatakeyCommand(kCompare);
}
void KeyLink::mnuProductionMode_Click() {
    ShowProductionMode(*this);
}

}  // namespace corvane
