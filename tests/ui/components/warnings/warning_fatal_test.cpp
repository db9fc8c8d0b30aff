// Kinds a warning class does not handle and built-in texts that cannot be
// loaded are broken invariants of the program.
#include "support/fatal_cases.h"
#include "support/log_to_stderr.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/components/warnings/load_rtf.h"
#include "ui/components/warnings/warning_dlg.h"
#include "ui/components/warnings/warning_dlg_no_options.h"
#include "ui/components/warnings/warning_kinds.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Holds one small function per broken invariant, each without arguments so that the case table can
// take its address. The first test passes them all to expect_fatal_cases, and the second runs the
// two loading failures again to tell their messages apart. Those that open a dialog install a
// pop-up registry first, so that the failure comes from the kind and not from a missing registry.
void TitleOfKind18()
{
    QWidget window;
    // Kinds run from 0 to 17, so 18 is the first value past the end.
    SetWindowTitleText(window, 18);
}

void TitleOfKindMinus1()
{
    QWidget window;
    SetWindowTitleText(window, -1);
}

void GateOfTheDatabasePathKind()
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    StandInCentralInterface central;
    // Kind 10 is a valid kind, but it belongs to CWarningDlgNoOptions, so this class must refuse
    // it.
    CWarningDlg(central, kWarningDatabasePath).DoModal();
}

void GateOfKind18()
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    StandInCentralInterface central;
    CWarningDlg(central, 18).DoModal();
}

void NoOptionsWithTheEditKind()
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    bool flag = true;
    // The reverse case: kind 0 is valid for CWarningDlg but not here, and it is refused in
    // OnInitDialog.
    CWarningDlgNoOptions(&flag, kWarningEdit).DoModal();
}

void TextOfKind18()
{
    std::string text;
    COfficeOptions().GetWarningText(18, text);
}

void LoadMissingText()
{
    std::string text;
    LoadRTF(4110, text); // there is no RTF 4110, only a TEST one
}

void LoadEmptyText()
{
    std::string text;
    // This resource exists but is empty, so the lookup succeeds and the size step is the one that
    // fails.
    LoadRTF(0, "TEST", text);
}

TEST(WarningDeathTest, UnhandledKindsAndMissingTextsAreFatal)
{
    const vc::test::FatalCase cases[] = {
        {"title of kind 18", &TitleOfKind18, "SetWindowTitleText"},
        {"title of kind -1", &TitleOfKindMinus1, "SetWindowTitleText"},
        {"gate of kind 10", &GateOfTheDatabasePathKind, "CWarningDlg::DoModal"},
        {"gate of kind 18", &GateOfKind18, "CWarningDlg::DoModal"},
        {"no-options dialog of kind 0", &NoOptionsWithTheEditKind, "CWarningDlgNoOptions::OnInitDialog"},
        {"text of kind 18", &TextOfKind18, "COfficeOptions::GetWarningText"},
        {"missing resource", &LoadMissingText, "LoadRTF"},
        {"empty resource", &LoadEmptyText, "LoadRTF"},
    };
    vc::test::expect_fatal_cases(cases);
}

TEST(WarningDeathTest, LoadRtfNamesTheStepThatFailed)
{
    // The statement runs in a child process, so its exit does not end the test run. The pattern is
    // matched against the child's stderr, which is why the log is redirected there before the
    // failing call.
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            LoadMissingText();
        },
        ::testing::ExitedWithCode(255), "LoadRTF: FindResource failed");
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            LoadEmptyText();
        },
        ::testing::ExitedWithCode(255), "LoadRTF: SizeofResource failed");
}

} // namespace
