// The users tree opens the user details dialog through the security dialogs:
// editable in user-manager mode (the officer the tree protects with both
// boxes disabled), read-only elsewhere, and an accepted change refreshes the
// tree's record.
#include "../../components/users_tree/users_tree_fixture.h"
#include "keys_bench.h"
#include "ui/security/keys/security_users_tree_dialogs.h"
#include "ui/users/manager/user_manager_details_dlg.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace vc::test {
namespace {

const QString kDetailsTitle = QStringLiteral("Vellumcrest - User Details");

// Members are built in declaration order: bench supplies the session for dialogs, and policy,
// dialogs and wait must exist before services is initialised from them. The owner comes after
// services, so the tree it owns is destroyed while all of these are still alive.
struct TreeWithSecurityDialogs
{
    explicit TreeWithSecurityDialogs(bool user_manager)
        : users(utree::MakeOffice()),
          dialogs(bench.session), services{policy, dialogs, bench.prompter, bench.beeper, wait}
    {
        owner.resize(400, 300);
        tree = new CUsersTreeCtrl(users.get(), "Acme", services);
        utree::CreateTree(*tree, owner);
        // The second flag is the negation of the first, so a fixture is in exactly one of the two
        // modes.
        tree->Initialize(user_manager, !user_manager);
        tree->FillTree("admin");
    }

    KeysBench bench;
    std::unique_ptr<vellumcrest_user_info> users;
    utree::FixedPolicy policy;
    vc::security::SecurityUsersTreeDialogs dialogs;
    utree::CountingWait wait;
    UsersTreeServices services;
    utree::RecordingOwner owner;
    CUsersTreeCtrl* tree; // owned by owner
};

bool BoxEnabled(const QWidget* window, int id)
{
    return FindControl(window, id)->isEnabled();
}

TEST(SecurityUsersTreeDetails, TheTreesDetailsCommandRunsTheDialogInTheTreesMode)
{
    struct Case
    {
        const char* name;
        bool user_manager;
        const char* user;
        // Kept apart from ok_enabled because the admin row needs both boxes locked while the other
        // edits can still be accepted.
        bool boxes_enabled;
        bool ok_enabled;
        int result; // of the tree
    };
    const Case cases[] = {
        {"user manager", true, "Bob", true, true, 1},
        {"the office's only officer", true, "admin", false, true, 1},
        {"share list", false, "Bob", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeWithSecurityDialogs t(c.user_manager);
        vellumcrest_user& user = *t.users->lookup(c.user, true);
        user.set_email("someone@x.org");
        // Queued before the command runs, because the dialog is modal and is driven from inside
        // DoUserDetailsDialog.
        t.bench.modal.Expect(kDetailsTitle)
            .Run([&](QWidget* window) {
                EXPECT_EQ(BoxEnabled(window, kIdDetailsAccountDisabled), c.boxes_enabled);
                EXPECT_EQ(BoxEnabled(window, kIdDetailsSecurityOfficer), c.boxes_enabled);
                EXPECT_EQ(BoxEnabled(window, kIdOk), c.ok_enabled);
            })
            .Type("full_name", "Changed Name")
            .Press(c.ok_enabled ? "OK" : "Cancel");
        EXPECT_EQ(t.tree->DoUserDetailsDialog(t.tree->FindUserItem(c.user)), c.result);
        // Comparing the two booleans covers both directions: the typed name reaches the record
        // when the tree returns 1, and must not reach it when the share list returns 0.
        EXPECT_EQ(user.get_full_name() == "Changed Name", c.result == 1);
        if (c.result == 1) {
            // "Acme" is the office name the tree was constructed with.
            EXPECT_EQ(user.get_officename(), "Acme");
        }
    }
}

} // namespace
} // namespace vc::test
