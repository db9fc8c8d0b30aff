// The warning gate and the dialog: when a warning shows, when its box may be
// used, and what OK stores.
#include "warning_fixture.h"

#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/warnings/warning_dlg.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/components/warnings/warning_dlg_no_options.h"
#include "ui/components/warnings/warning_kinds.h"

#include <QMainWindow>

#include <gtest/gtest.h>

#include <optional>

namespace {

using vc::test::Look;
using vc::test::ModalScript;
using vc::test::SeenWarning;
using vc::test::WarningSession;

// Drives the three warning dialogs through a ModalScript and checks the result of DoModal, what
// was visible, and which flag changed. Most CWarningDlg cases go through RunWarning, which scripts
// the answer, lets Look copy the dialog's state into a SeenWarning and returns the result. Each
// case builds a new WarningSession, so flags and policy do not leak from one row to the next. The
// scripted steps have to be queued before DoModal.
const QString kBox = "Do not show this warning again";

struct OptionKind
{
    int kind;
    WarningShowFlag flag;
};

// The kinds the user may hide, each with the option that holds its flag.
const OptionKind kOptionKinds[] = {
    {kWarningEdit, WarningShowFlag::Edit},
    {kWarningView, WarningShowFlag::View},
    {kWarningImport, WarningShowFlag::Import},
    {kWarningExport, WarningShowFlag::Export},
    {kWarningWork, WarningShowFlag::Work},
    {kWarningSecureDelete, WarningShowFlag::SecureDelete},
    {kWarningKeyTrust, WarningShowFlag::KeyTrustLevel},
    {kWarningEmail, WarningShowFlag::Email},
};

// Every option set to the opposite of the one under test, so that a kind
// reading the wrong option is caught.
void SetOnlyFlag(COptions& options, WarningShowFlag flag, bool show)
{
    // The loop also sets the flag under test to the opposite value, so the line after it has to
    // come last.
    for (const OptionKind& other : kOptionKinds)
        options.SetShowWarning(other.flag, !show);
    options.SetShowWarning(flag, show);
}

// Runs the kind's CWarningDlg, pressing OK when it is expected to show (a
// window the script does not expect fails the test, and so does one that
// never opens); answers its result.
int RunWarning(WarningSession& session, int kind, bool expect_shown, SeenWarning* seen = nullptr,
               bool tick = false)
{
    // When nothing is expected the script stays empty, and a window that opens anyway fails the
    // test.
    ModalScript script;
    CWarningDlg dialog(session.central, kind);
    SeenWarning local;
    if (expect_shown) {
        // Look comes before the tick, so the caller sees the dialog as it opened. A suppressed
        // warning never gets here and leaves the caller's SeenWarning at its defaults.
        script.Expect().Run([&](QWidget* modal) { Look(modal, seen != nullptr ? *seen : local); });
        if (tick)
            script.Tick(kBox);
        script.Press("OK");
    }
    return dialog.DoModal();
}

TEST(WarningGate, HideableKindsFollowTheirOptionWhenThePolicyAllowsSuppression)
{
    for (const OptionKind& c : kOptionKinds) {
        for (const bool allow : {true, false}) {
            for (const bool flag : {true, false}) {
                WarningSession session(allow);
                SetOnlyFlag(session.central.GetUserOptions(), c.flag, flag);
                // A flag that is off hides the warning only if the policy allows it: allow and no
                // flag gives kWarningSuppressed, while no allow and no flag still shows it.
                const bool expect_shown = !allow || flag;
                EXPECT_EQ(RunWarning(session, c.kind, expect_shown),
                          expect_shown ? kIdOk : kWarningSuppressed)
                    << "kind " << c.kind << " allow " << allow << " flag " << flag;
            }
        }
    }
}

TEST(WarningGate, SecurityEventsAlwaysShowAndTheLoginWarningFollowsThePolicy)
{
    struct Case
    {
        int kind;
        bool allow;
        bool display_login;
        int expected;
    };
    // The first four kinds run with suppression allowed and the login banner off, the settings
    // most likely to hide them, and must show all the same.
    const Case cases[] = {
        {kWarningTrustList, true, false, kIdOk},
        {kWarningKeyGeneration, true, false, kIdOk},
        {kWarningKeyRecovery, true, false, kIdOk},
        {kWarningAccountRecoveryThreshold, true, false, kIdOk},
        {kWarningLogin, true, true, kIdOk},
        {kWarningLogin, true, false, kWarningSuppressed},
        // Without suppression the banner shows whatever its display flag says.
        {kWarningLogin, false, false, kIdOk},
    };
    for (const Case& c : cases) {
        WarningSession session(c.allow);
        COfficeOptions policy = session.central.GetOfficeOptions();
        policy.SetDisplayLoginWarning(c.display_login);
        session.central.LoadOfficeOptions(policy);
        // With every hideable option off, a kind that wrongly consulted one of them would come
        // back suppressed.
        for (const OptionKind& option : kOptionKinds)
            session.central.GetUserOptions().SetShowWarning(option.flag, false);
        SeenWarning seen;
        EXPECT_EQ(RunWarning(session, c.kind, c.expected == kIdOk, &seen), c.expected) << "kind " << c.kind;
        // A suppressed warning leaves nothing to look at, so the box and title are checked only
        // for those that showed.
        if (c.expected == kIdOk) {
            EXPECT_FALSE(seen.box_visible) << "kind " << c.kind;
            EXPECT_EQ(seen.title.toStdString(), WarningTitle(c.kind, "test"));
        }
    }
}

TEST(WarningDialog, TheBoxIsUsableOnlyWhenAnOptionCanBeChanged)
{
    struct Case
    {
        int kind;
        bool allow;
        bool logged_in;
        bool online;
        bool shutting_down;
        bool visible;
        bool enabled;
    };
    // The first row is the usable case and each of the next three changes one thing: logged out,
    // offline, shutting down. Those leave the box visible but disabled. It is hidden altogether
    // when the policy forbids suppression or the kind has no option to change.
    const Case cases[] = {
        {kWarningEdit, true, true, true, false, true, true},
        {kWarningEdit, true, false, true, false, true, false},
        {kWarningEdit, true, true, false, false, true, false},
        {kWarningEdit, true, true, true, true, true, false},
        {kWarningEmail, false, true, true, false, false, false},
        {kWarningTrustList, true, true, true, false, false, false},
        {kWarningKeyRecovery, true, true, true, false, false, false},
        {kWarningAccountRecoveryThreshold, true, true, true, false, false, false},
        {kWarningLogin, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        WarningSession session(c.allow, c.logged_in, c.online, c.shutting_down);
        SeenWarning seen;
        // This has to be an ASSERT: a dialog that never showed would leave both box fields false,
        // which is just what the hidden-box rows expect.
        ASSERT_EQ(RunWarning(session, c.kind, true, &seen), kIdOk);
        EXPECT_EQ(seen.box_visible, c.visible) << "kind " << c.kind;
        EXPECT_EQ(seen.box_enabled, c.enabled)
            << "kind " << c.kind << " logged in " << c.logged_in << " online " << c.online
            << " shutting down " << c.shutting_down;
        EXPECT_TRUE(seen.focus_on_ok) << "kind " << c.kind;
        EXPECT_FALSE(seen.text.isEmpty());
    }
}

TEST(WarningDialog, OkStoresTheInverseOfTheBoxOnlyWhenSuppressionIsAllowed)
{
    // "start" is the edit flag before the dialog opens and "after" is what it must be once OK has
    // closed it.
    struct Case
    {
        bool allow;
        bool start;
        bool tick;
        bool after;
    };
    // The last row starts with the flag off because OK without a tick would store true. A flag
    // that is still false afterwards proves that nothing was written.
    const Case cases[] = {
        {true, true, true, false},    // ticked: the edit warning stays away from now on
        {true, true, false, true},    // confirmed without the tick: still shown
        {false, false, false, false}, // not allowed: shown, and nothing stored
    };
    for (const Case& c : cases) {
        WarningSession session(c.allow);
        COptions& options = session.central.GetUserOptions();
        SetOnlyFlag(options, WarningShowFlag::Edit, c.start);
        ASSERT_EQ(RunWarning(session, kWarningEdit, true, nullptr, c.tick), kIdOk);
        EXPECT_EQ(options.GetShowWarning(WarningShowFlag::Edit), c.after)
            << "allow " << c.allow << " tick " << c.tick;
        for (const OptionKind& other : kOptionKinds) {
            if (other.flag != WarningShowFlag::Edit) {
                // SetOnlyFlag gave the other options the opposite of the start value, so a write
                // to the wrong option shows up here.
                EXPECT_EQ(options.GetShowWarning(other.flag), !c.start);
            }
        }
    }
}

TEST(WarningDialog, AKilledWarningEndsWithMinusTwoAndStoresNothing)
{
    WarningSession session(true);
    ModalScript script;
    // The tick comes before the kill, so a dialog that stored its box on the way out would turn
    // the Export flag false and fail the check below.
    script.Expect().Tick(kBox).Run([&](QWidget*) { session.registry.KillAllPopups(); });
    CWarningDlg dialog(session.central, kWarningExport);
    EXPECT_EQ(dialog.DoModal(), kKilledResult);
    EXPECT_TRUE(session.central.GetUserOptions().GetShowWarning(WarningShowFlag::Export));

    // Killed before it opened: it ends at once, unseen.
    CWarningDlg unseen(session.central, kWarningExport);
    // The dialog is already constructed but not yet running, so the kill has to be remembered
    // until DoModal is called.
    session.registry.KillAllPopups();
    EXPECT_EQ(unseen.DoModal(), kKilledResult);
    // One answered dialog in total: the second never reached the script.
    EXPECT_EQ(script.answered(), 1);
}

TEST(WarningDialog, AWarningWithoutAParentBelongsToTheMainWindow)
{
    WarningSession session(true);
    // Constructed before any main window exists, so there is nothing to adopt it. The parent is
    // settled in the constructor, as the checks read it without running a dialog.
    CWarningDlg orphan(session.central, kWarningWork);
    EXPECT_EQ(orphan.parentWidget(), nullptr);

    QMainWindow main_window;
    main_window.show();
    QWidget other;
    // These two stand after their parents so that they are destroyed first. A Qt parent deletes
    // its remaining children, which must not happen to objects on the stack.
    CWarningDlg adopted(session.central, kWarningWork);
    // A parent that is passed in wins over the main window, even though one exists by now.
    CWarningDlg given(session.central, kWarningWork, &other);
    EXPECT_EQ(adopted.parentWidget(), &main_window);
    EXPECT_EQ(given.parentWidget(), &other);
}

TEST(WarningDialog, ThePolicyInForceSuppliesTheText)
{
    WarningSession session(true);
    COfficeOptions policy = session.central.GetOfficeOptions();
    policy.SetCustomWarningText(kWarningExport, "{\\rtf1 Our office forbids exports to USB sticks.}");
    session.central.LoadOfficeOptions(policy);
    SeenWarning custom;
    RunWarning(session, kWarningExport, true, &custom);
    EXPECT_EQ(custom.text, "Our office forbids exports to USB sticks.");

    // Without an office policy the default one applies, and it has no custom export text, so the
    // same kind falls back to its built-in wording.
    session.central.UnloadOfficeOptions();
    SeenWarning built_in;
    RunWarning(session, kWarningExport, true, &built_in);
    EXPECT_TRUE(built_in.text.startsWith("WARNING!")) << built_in.text.toStdString();
}

TEST(WarningDlgNoOptions, KindsChooseTheBoxAndOkWritesTheCallersFlag)
{
    struct Case
    {
        int kind;
        bool box_visible;
        bool tick;
        bool flag_after;
    };
    // Only the database path kind offers the box. OK writes the inverse of the box, so the flag
    // ends false in the ticked row and true in the others.
    const Case cases[] = {
        {kWarningDatabasePath, true, true, false},
        {kWarningDatabasePath, true, false, true},
        {kWarningTrustList, false, false, true},
        {kWarningRememberPassword, false, false, true},
    };
    for (const Case& c : cases) {
        WarningSession session(true);
        // An office text never replaces these built-in ones.
        COfficeOptions policy;
        policy.SetCustomWarningText(c.kind, "office text");
        session.central.LoadOfficeOptions(policy);
        // Starting from true makes the ticked row's false a visible write. The dialog keeps a
        // pointer to this variable, so it must outlive the dialog.
        bool flag = true;
        SeenWarning seen;
        ModalScript script;
        script.Expect().Run([&](QWidget* modal) { Look(modal, seen); });
        if (c.tick)
            script.Tick(kBox);
        script.Press("OK");
        CWarningDlgNoOptions dialog(&flag, c.kind);
        EXPECT_EQ(dialog.DoModal(), kIdOk);
        EXPECT_EQ(seen.box_visible, c.box_visible) << "kind " << c.kind;
        EXPECT_EQ(flag, c.flag_after) << "kind " << c.kind;
        EXPECT_TRUE(seen.text.startsWith("WARNING!")) << seen.text.toStdString();
        EXPECT_TRUE(seen.focus_on_ok);
    }
}

TEST(WarningDlgNoHide, ShowsTheGivenPolicysTextWithoutABox)
{
    struct Case
    {
        int kind;
        std::optional<std::string> custom; // none: no policy given
        QString starts_with;
    };
    // No policy and an empty custom text both lead to the built-in wording. The last row is plain
    // text without any RTF and must show as it stands.
    const Case cases[] = {
        {kWarningPasswordReadMe, std::nullopt, "About your password"},
        {kWarningPasswordResetReadMe, std::string(), "About password reset"},
        {kWarningLogin, std::string("Authorised staff of Example Ltd only."), "Authorised staff"},
    };
    for (const Case& c : cases) {
        WarningSession session(true);
        COfficeOptions policy;
        if (c.custom)
            policy.SetCustomWarningText(c.kind, *c.custom);
        SeenWarning seen;
        ModalScript script;
        script.Expect(WarningTitle(c.kind, "test"))
            .Run([&](QWidget* modal) { Look(modal, seen); })
            .Press("OK");
        // The null pointer stands for "no policy given", which is a different case from a policy
        // whose text for the kind is empty.
        CWarningDlgNoHide dialog(c.kind, c.custom ? &policy : nullptr);
        EXPECT_EQ(dialog.DoModal(), kIdOk);
        EXPECT_FALSE(seen.box_visible);
        EXPECT_TRUE(seen.text.startsWith(c.starts_with)) << seen.text.toStdString();
    }
}

} // namespace
