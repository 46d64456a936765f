// SPDX-License-Identifier: GPL-3.0-or-later
#include "wizard/ui/wizard_commands.h"

#include <QAction>
#include <QDialog>

#include <algorithm>
#include <optional>

#include "app/ui/app_state.h"
#include "app/ui/main_window.h"
#include "keyimage/ui/key_file_commands.h"
#include "wizard/ui/confirm_dialog.h"
#include "wizard/ui/wizard_window.h"

namespace corvane {

void InstallWizard(MainWindow& main) {
    main.setCommand(QStringLiteral("mnuSetupWizard"), [&main] { SetupWizardCommand(main); });
}

void SetupWizardCommand(MainWindow& main) {
    if (!main.CloseAllForms()) return;
    // A form that kept its edits stays open: the wizard would write under it, so it waits.
    if (!NewBuffer(main, true)) return;
    const AppState& state = main.state();
    const KeyImage prepared = state.KeyBuffer();

    std::optional<KeyImage> built;
    {
        WizardWindow wizard(main);
        // Window-modal, so that its help window can still be used beside it.
        wizard.setWindowModality(Qt::WindowModal);
        const QRect g = main.frameGeometry();
        wizard.move(g.x() + (g.width() - wizard.width()) / 2,
                    g.y() + (g.height() - wizard.height()) / 2);
        if (wizard.exec() == QDialog::Accepted) built = wizard.builtImage();
    }

    if (!built) {
        // The arrow answers were written as their pages were left; they stay, and the image
        // gets a check value that fits it, so it can be saved or written as it is. It counts
        // as modified only when an answer changed it.
        KeyImage image = state.KeyBuffer();
        SetBufferCRC(image);
        const bool changed =
            !std::equal(image.begin(), image.begin() + kOffsetCrcLow, prepared.begin());
        main.replaceImage(
            image, ImageOrigin::sameFile(changed ? std::optional<bool>(true) : std::nullopt));
        return;
    }

    // The derived image is new work: modified until it is saved or written.
    main.replaceImage(*built, ImageOrigin::sameFile(true));
    ConfirmDialog confirm(state.options.family(), main.maker().name, &main);
    confirm.centreOver(&main);
    confirm.exec();
    if (QAction* all = main.action(QStringLiteral("mnuParametersAll")); all && all->isEnabled())
        all->trigger();
}

}  // namespace corvane
