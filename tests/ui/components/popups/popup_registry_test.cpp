// The list of open pop-ups: registration for the pop-up's lifetime, killing
// all of them last first with every modal loop ending in -2, pop-ups killed
// before they open, and the main window brought to the front.
#include "popup_test_dialogs.h"
#include "support/fatal_cases.h"
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vc::test::ModalScript;
using vc::test::TestDialog;
using vc::test::TestSheet;

// Writes its name to a list shared by the test when it is killed, which makes the order of the
// kills visible. The list is held by reference and must outlive the pop-up.
class NamedPopup : public RegisteredPopup
{
public:
    NamedPopup(std::string name, std::vector<std::string>& kills) : name_(std::move(name)), kills_(kills) {}
    void Kill() override
    {
        kills_.push_back(name_);
        // Without this GetKilled would not report the kill, as overriding Kill leaves the marking
        // to this class.
        MarkKilled();
    }

private:
    std::string name_;
    std::vector<std::string>& kills_;
};

class PopupRegistryTest : public ::testing::Test
{
protected:
    PopupRegistry registry;
    // Declared after the registry it installs, so it is built after it and gone before it. Pop-ups
    // made in a test body register with this registry.
    ScopedPopupRegistry installed{registry};
};

TEST_F(PopupRegistryTest, ListsPopupsInRegistrationOrderWhileTheyExist)
{
    std::vector<std::string> kills;
    NamedPopup first("first", kills);
    {
        // Listed from its constructor on; the end of this block destroys it and takes it off the
        // list.
        NamedPopup second("second", kills);
        EXPECT_EQ(registry.popups(), (std::vector<RegisteredPopup*>{&first, &second}));
    }
    EXPECT_EQ(registry.popups(), (std::vector<RegisteredPopup*>{&first}));
}

TEST_F(PopupRegistryTest, UnregisterRemovesTheFirstEqualEntryAndIgnoresStrangers)
{
    std::vector<std::string> kills;
    NamedPopup a("a", kills);
    NamedPopup b("b", kills);
    // The constructor has already listed a, so this appends a second entry for it.
    registry.RegisterPopup(&a); // listed twice: a, b, a
    // Only the first of the two entries goes, turning a, b, a into b, a; the answer is the number
    // of entries left.
    EXPECT_EQ(registry.UnregisterPopup(&a), 2u);
    EXPECT_EQ(registry.popups(), (std::vector<RegisteredPopup*>{&b, &a}));
    // Declared before the stranger, so the registry that lists it is still there when the stranger
    // is destroyed.
    PopupRegistry other;
    std::unique_ptr<NamedPopup> stranger;
    {
        ScopedPopupRegistry elsewhere(other);
        // Registers with the registry installed at this moment, so the fixture's one never lists
        // it.
        stranger = std::make_unique<NamedPopup>("stranger", kills);
    }
    EXPECT_EQ(registry.UnregisterPopup(stranger.get()), 2u);
    EXPECT_EQ(registry.popups(), (std::vector<RegisteredPopup*>{&b, &a}));
    registry.UnregisterPopup(&a);
}

TEST(PopupRegistryInstallation, InstallationsMayEndInAnyOrder)
{
    // Two windows of one process: the first one to open closes first.
    auto first = std::make_unique<PopupRegistry>();
    auto first_installed = std::make_unique<ScopedPopupRegistry>(*first);
    PopupRegistry second;
    auto second_installed = std::make_unique<ScopedPopupRegistry>(second);
    EXPECT_EQ(PopupRegistry::Installed(), &second);
    first_installed.reset();
    first.reset();
    EXPECT_EQ(PopupRegistry::Installed(), &second);
    // The first registry is already destroyed, so ending the second must give null and not go back
    // to the first.
    second_installed.reset();
    EXPECT_EQ(PopupRegistry::Installed(), nullptr);

    // In the order they opened reversed, the earlier one comes back.
    PopupRegistry outer;
    PopupRegistry inner;
    {
        ScopedPopupRegistry outer_installed(outer);
        {
            ScopedPopupRegistry inner_installed(inner);
            EXPECT_EQ(PopupRegistry::Installed(), &inner);
        }
        EXPECT_EQ(PopupRegistry::Installed(), &outer);
    }
    EXPECT_EQ(PopupRegistry::Installed(), nullptr);
}

TEST_F(PopupRegistryTest, KillAllKillsLastFirstThenEmptiesTheList)
{
    std::vector<std::string> kills;
    NamedPopup a("a", kills);
    NamedPopup b("b", kills);
    NamedPopup c("c", kills);
    registry.KillAllPopups();
    // Registered as a, b, c and killed from the back, so a pop-up opened over another goes before
    // the one beneath it.
    EXPECT_EQ(kills, (std::vector<std::string>{"c", "b", "a"}));
    // The list is empty although all three objects still exist: killing takes them off without
    // waiting for their destructors.
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_TRUE(a.GetKilled() && b.GetKilled() && c.GetKilled());
}

TEST_F(PopupRegistryTest, KillAllEndsNestedModalDialogsAndSheetsInnermostFirstWithMinusTwo)
{
    std::vector<std::string> ended;
    std::vector<int> results;
    {
        TestDialog outer("Outer");
        TestSheet middle("Middle", &outer);
        TestDialog inner("Inner", &middle);
        // Each window notes its title when it finishes, which gives the order of ending apart from
        // the results.
        for (Dialog* dialog : std::initializer_list<Dialog*>{&outer, &middle, &inner})
            QObject::connect(dialog, &QDialog::finished, dialog,
                             [&ended, dialog] { ended.push_back(dialog->windowTitle().toStdString()); });
        ModalScript script;
        // Runs inside the modal loop of Outer, and the next step inside that of Middle, so three
        // loops are nested when the last step kills everything.
        script.Expect("Outer").Run([&](QWidget*) { results.push_back(middle.DoModal()); });
        script.Expect("Middle").Run([&](QWidget*) { results.push_back(inner.DoModal()); });
        script.Expect("Inner").Run([&](QWidget*) { registry.KillAllPopups(); });

        // Returns only when all three loops have ended. The inner calls push their results first,
        // as the loops unwind from the inside out.
        results.push_back(outer.DoModal());

        EXPECT_EQ(ended, (std::vector<std::string>{"Inner", "Middle", "Outer"}));
        EXPECT_EQ(results, (std::vector<int>{kKilledResult, kKilledResult, kKilledResult}));
        EXPECT_FALSE(outer.isVisible() || middle.isVisible() || inner.isVisible());
        EXPECT_EQ(registry.size(), 0u);
    }
    // Destroying the killed pop-ups finds nothing left to remove.
    EXPECT_EQ(registry.size(), 0u);
}

TEST_F(PopupRegistryTest, PopupsKilledBeforeOpeningEndWithMinusTwoUnseen)
{
    // A dialog killed between construction and DoModal (the session ended
    // meanwhile) ends as a sheet does, instead of ending the program.
    TestDialog dialog("Dialog");
    TestSheet sheet("Sheet");
    // Both pop-ups are registered but no loop runs yet, so the kill has to be remembered until
    // DoModal is called.
    registry.KillAllPopups();
    ModalScript nothing_may_open;

    EXPECT_EQ(dialog.DoModal(), kKilledResult);
    EXPECT_EQ(sheet.DoModal(), kKilledResult);
    // Neither count can be negative, so a sum of 0 means neither window was initialised.
    EXPECT_EQ(dialog.initialised + sheet.initialised, 0);
    EXPECT_EQ(dialog.shows.shown + sheet.shows.shown, 0);
}

TEST_F(PopupRegistryTest, OpeningRaisesAndRestoresAMinimisedMainWindowWhenAsked)
{
    for (const bool bring_to_front : {true, false}) {
        QMainWindow main_window;
        main_window.show();
        main_window.setWindowState(Qt::WindowMinimized);
        // Without a window that is really minimised, the check at the end would prove nothing for
        // the case that asks for the front.
        ASSERT_TRUE(main_window.isMinimized());
        TestDialog dialog("Dialog", &main_window, bring_to_front);
        ModalScript script;
        script.Expect("Dialog").Run([](QWidget* modal) { static_cast<Dialog*>(modal)->EndDialog(kIdOk); });
        EXPECT_EQ(dialog.DoModal(), kIdOk);
        // Asked to bring it to the front, opening the dialog restores the window; otherwise it
        // stays minimised.
        EXPECT_EQ(main_window.isMinimized(), !bring_to_front) << bring_to_front;
    }
}

TEST_F(PopupRegistryTest, EnterClosesWithOkUnlessTheDialogKeepsOpen)
{
    for (const bool keeps_open : {false, true}) {
        TestDialog dialog("Dialog");
        if (keeps_open)
            dialog.SetEnterDoesNotClose();
        bool open_after_enter = false;
        ModalScript script;
        script.Expect("Dialog").Run([&](QWidget* modal) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(modal, &enter);
            // sendEvent has handled the key by now, so a dialog that Enter closes is already
            // hidden.
            open_after_enter = modal->isVisible();
            // A dialog that stayed open must be ended here or DoModal would not return; the 7
            // shows that the script ended it and not the key.
            if (open_after_enter)
                static_cast<Dialog*>(modal)->EndDialog(7);
        });
        EXPECT_EQ(dialog.DoModal(), keeps_open ? 7 : kIdOk);
        EXPECT_EQ(open_after_enter, keeps_open);
    }
}

// Installs no registry, so the dialog's registration has nowhere to go.
void ConstructWithoutRegistry()
{
    TestDialog dialog("Dialog");
}

void RegisterNullDialog()
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    RegisteredDialog registration(nullptr, false);
}

void RegisterNullSheet()
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    RegisteredPropertySheet registration(nullptr);
}

// The dialog is built but neither opened nor killed, the state in which GetKilled may not be
// asked.
void AskClosedDialogWhetherKilled()
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    TestDialog dialog("Dialog");
    dialog.registration.GetKilled();
}

// Each case pairs a function that breaks one rule with the name of the constructor or method that
// must stop the program.
TEST(PopupRegistryDeathTest, BrokenInvariantsAreFatal)
{
    const vc::test::FatalCase cases[] = {
        {"no registry installed", &ConstructWithoutRegistry, "RegisteredPopup::RegisteredPopup"},
        {"null dialog", &RegisterNullDialog, "RegisteredDialog::RegisteredDialog"},
        {"null sheet", &RegisterNullSheet, "RegisteredPropertySheet::RegisteredPropertySheet"},
        {"dialog not open and not killed", &AskClosedDialogWhetherKilled, "RegisteredDialog::GetKilled"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
