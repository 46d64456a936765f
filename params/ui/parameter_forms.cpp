// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/parameter_forms.h"

#include <QMdiArea>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "app/ui/app_state.h"
#include "app/ui/main_window.h"
#include "params/byte_map.h"
#include "params/ui/channel_forms.h"
#include "params/ui/current_sense_forms.h"
#include "params/ui/fya_form.h"
#include "params/ui/permissive_form.h"
#include "params/ui/special_functions_form.h"
#include "params/ui/unit_data_forms.h"
#include "params/ui/virtual_channel_form.h"

namespace corvane {

namespace {

using Factory = std::function<ParameterForm*(MainWindow&)>;

// Index of the Set Parameters item that InstallParameterForms binds to a do-nothing opener when
// the family has no form for it, instead of leaving it unbound.
constexpr int kSpecialFunctionsItem = 10;

const FormInfo& Info(std::string_view name) {
    // Dereferences FindForm's result with no check, so every name passed here must be one FindForm
    // resolves. The factories call it only when a window is built, not when the map is filled.
    return *FindForm(name);
}

// A window class configured by the form it stands for.
template <class Form>
Factory Make(std::string_view name) {
    // The lambda captures the string_view by value. Every shown call passes a string literal, so
    // the captured view stays valid for as long as the map holds the factory.
    return [name](MainWindow& m) { return new Form(m, Info(name)); };
}

// Every form window there is, by object name. A new category adds its forms here.
const std::map<std::string_view, Factory>& Factories() {
    // A function-local static, built on first use and shared by HasParameterForm and
    // OpenParameterForm. Its keys are literals, and std::map compares string_views by content, so
    // any view with the same characters finds the entry.
    static const std::map<std::string_view, Factory> factories = {
        {"frmVtrUnitData", [](MainWindow& m) { return new VtrUnitDataForm(m); }},
        {"frmVtr2UnitData", [](MainWindow& m) { return new Vtr2UnitDataForm(m); }},
        {"frmRpnUnitData", [](MainWindow& m) { return new RpnUnitDataForm(m); }},
        {"frmVtrPermissives",
         [](MainWindow& m) {
             // The whole Vtr matrix in one window, rows 1 to 31. PermissiveForm gives each row
             // partners up to its own channel count.
             return new PermissiveForm(m, Info("frmVtrPermissives"),
                                       QStringLiteral("Permissive Channel Pairs"), 1, 31);
         }},
        {"frmVtr2Permissives1",
         [](MainWindow& m) {
             // The Vtr2 matrix is split over two windows, rows 1-16 here and rows 17-31 in
             // frmVtr2Permissives2. Each window encodes only its own row range into the key image.
             return new PermissiveForm(m, Info("frmVtr2Permissives1"),
                                       QStringLiteral("Permissive Channel Pairs  (Ch 1:16)"), 1,
                                       16);
         }},
        {"frmVtr2Permissives2",
         [](MainWindow& m) {
             return new PermissiveForm(m, Info("frmVtr2Permissives2"),
                                       QStringLiteral("Permissive Channel Pairs  (Ch 17:31)"), 17,
                                       31);
         }},
        {"frmRpnPermissives",
         [](MainWindow& m) {
             // Rpn rows 1 to 17. PermissiveForm stores Rpn boxes as 17 rows of 18.
             return new PermissiveForm(m, Info("frmRpnPermissives"),
                                       QStringLiteral("Permissive Channel Pairs"), 1, 17);
         }},
        {"frmVtrLOS", Make<LackOfSignalForm>("frmVtrLOS")},
        {"frmVtr2LOS", Make<LackOfSignalForm>("frmVtr2LOS")},
        {"frmVtrMultiple", Make<MultipleInputForm>("frmVtrMultiple")},
        {"frmVtr2Multiple", Make<MultipleInputForm>("frmVtr2Multiple")},
        {"frmRpnMultiple", Make<MultipleInputForm>("frmRpnMultiple")},
        {"frmVtrClearance", Make<ClearanceForm>("frmVtrClearance")},
        {"frmVtr2Clearance", Make<ClearanceForm>("frmVtr2Clearance")},
        {"frmRpnClearance", Make<ClearanceForm>("frmRpnClearance")},
        {"frmVtrYellowDisable", Make<YellowDisableForm>("frmVtrYellowDisable")},
        {"frmVtr2YellowDisable", Make<YellowDisableForm>("frmVtr2YellowDisable")},
        {"frmRpnYellowDisable", Make<YellowDisableForm>("frmRpnYellowDisable")},
        {"frmVtrFieldCheck", Make<FieldCheckForm>("frmVtrFieldCheck")},
        {"frmVtr2FieldCheck", Make<FieldCheckForm>("frmVtr2FieldCheck")},
        {"frmRpnRedFail", Make<RedFailForm>("frmRpnRedFail")},
        // Current sense.
        {"frmVtrCurrentSense", [](MainWindow& m) { return new VtrCurrentSenseForm(m); }},
        {"frmVtr2CurrentSense", [](MainWindow& m) { return new Vtr2CurrentSenseForm(m); }},
        // Flashing yellow arrow.
        {"frmVtrFYA", [](MainWindow& m) { return new FyaForm(m, Info("frmVtrFYA")); }},
        {"frmVtr2FYA", [](MainWindow& m) { return new FyaForm(m, Info("frmVtr2FYA")); }},
        // Special functions (Vtr2 only; the menu item shows with the production option).
        {"frmVtr2SpecialFunction",
         [](MainWindow& m) { return new SpecialFunctionsForm(m, Info("frmVtr2SpecialFunction")); }},
        // Virtual channels.
        {"frmVtrVirtual",
         [](MainWindow& m) { return new VirtualChannelForm(m, Info("frmVtrVirtual")); }},
        {"frmVtr2Virtual",
         [](MainWindow& m) { return new VirtualChannelForm(m, Info("frmVtr2Virtual")); }},
    };
    return factories;
}

// "Open All Forms": unit data last, so it ends in front. The Vtr current-sense form and the
// special-functions form are not among them.
std::vector<std::string_view> OpenAllOrder(Family family) {
    // Each list is in opening order. Each window opened comes to the front, so the last name, unit
    // data, ends on top.
    switch (family) {
        case Family::Vtr:
            return {"frmVtrFYA",        "frmVtrVirtual",     "frmVtrYellowDisable",
                    "frmVtrFieldCheck", "frmVtrClearance",   "frmVtrMultiple",
                    "frmVtrLOS",        "frmVtrPermissives", "frmVtrUnitData"};
        case Family::Vtr2:
            return {"frmVtr2FYA",          "frmVtr2Virtual",      "frmVtr2YellowDisable",
                    "frmVtr2FieldCheck",   "frmVtr2CurrentSense", "frmVtr2Clearance",
                    "frmVtr2Multiple",     "frmVtr2LOS",          "frmVtr2Permissives2",
                    "frmVtr2Permissives1", "frmVtr2UnitData"};
        case Family::Rpn:
            return {"frmRpnYellowDisable", "frmRpnClearance",   "frmRpnMultiple",
                    "frmRpnRedFail",       "frmRpnPermissives", "frmRpnUnitData"};
        // With no family the list is empty, so OpenAllForms opens nothing.
        case Family::None:
            break;
    }
    return {};
}

// The forms a Set Parameters item opens, in opening order: the Vtr2 matrix opens its second
// half first so that channels 1 to 16 end in front.
std::vector<std::string_view> ItemForms(Family family, int item) {
    // Collects, in FormsOf's order, the names whose menuItem equals item. An item with no forms
    // gives an empty vector, which InstallParameterForms treats as having nothing to open.
    std::vector<std::string_view> names;
    for (const FormInfo& f : FormsOf(family))
        if (f.menuItem == item) names.push_back(f.name);
    // Only Vtr2 item 1 is reordered; every other item opens in FormsOf's order.
    if (family == Family::Vtr2 && item == 1) std::reverse(names.begin(), names.end());
    return names;
}

}  // namespace

bool HasParameterForm(std::string_view name) {
    // A hit means only that a window class exists for the name, not that the current family uses
    // it.
    return Factories().count(name) != 0;
}

ParameterForm* OpenParameterForm(MainWindow& main, std::string_view name) {
    // The lookup comes first, so an unknown name returns nullptr before any object name or window
    // is made.
    const auto it = Factories().find(name);
    if (it == Factories().end()) return nullptr;
    // Passes an explicit length because a string_view need not be null-terminated.
    const QString objectName = QString::fromLatin1(name.data(), static_cast<int>(name.size()));
    ParameterForm* made = nullptr;
    // showChildWindow is given a maker and a placer. The maker runs only when the window has to be
    // created, so made stays nullptr when an open window is merely brought forward.
    QWidget* widget = main.showChildWindow(
        objectName,
        [&]() -> QWidget* {
            // The factory builds the window and Form_Load fills it before it is handed back to
            // showChildWindow.
            made = it->second(main);
            made->Form_Load();
            return made;
        },
        [&](QWidget* w) {
            // The static_cast relies on w being the ParameterForm the maker returned. downTwips
            // and rightTwips are the form's own offsets, which formPosition turns into a place.
            auto* form = static_cast<ParameterForm*>(w);
            return main.formPosition(form, form->downTwips(), form->rightTwips());
        });
    // Fixed size, no maximise button; on a small screen no larger than the window area.
    if (made) {
        // Only a newly made window gets its frame fixed and fitted to the MDI viewport; one that
        // is already open keeps its frame.
        MainWindow::FixChildFrame(made, true);
        FitChildFrame(MainWindow::frameOf(made), main.mdiArea()->viewport()->size());
    }
    // Uses widget rather than made because made is nullptr when the window already existed.
    // qobject_cast yields nullptr for a null widget or one that is not a ParameterForm.
    return qobject_cast<ParameterForm*>(widget);
}

void OpenAllForms(MainWindow& main) {
    // The result is ignored, so a name absent from Factories is skipped silently.
    for (std::string_view name : OpenAllOrder(main.state().options.family()))
        OpenParameterForm(main, name);
}

void InstallParameterForms(MainWindow& main) {
    const Family family = main.state().options.family();
    // With no family nothing is bound, not even Open All Forms.
    if (family == Family::None) return;
    // Each item from 0 to kParameterItems - 1 is considered once and bound at most once.
    for (int item = 0; item < MainWindow::kParameterItems; ++item) {
        const std::vector<std::string_view> names = ItemForms(family, item);
        if (names.empty()) {
            // "Special Functions" stays a usable item where the family has no such form: shown
            // with the production option, it answers by doing nothing.
            if (item == kSpecialFunctionsItem) main.setParameterOpener(item, [] {});
            continue;
        }
        // An item is bound only when every one of its forms has a window class. If one is missing
        // the whole item stays unbound, so a partial set never opens.
        bool all = true;
        for (std::string_view n : names) all = all && HasParameterForm(n);
        if (!all) continue;
        // The opener keeps a pointer to main and its own copy of names, so it works after this
        // function returns as long as main outlives it.
        MainWindow* window = &main;
        main.setParameterOpener(item, [window, names] {
            for (std::string_view n : names) OpenParameterForm(*window, n);
        });
    }
    // Bound for every family other than None, whichever items were bound above.
    main.setOpenAllForms([window = &main] { OpenAllForms(*window); });
}

}  // namespace corvane
