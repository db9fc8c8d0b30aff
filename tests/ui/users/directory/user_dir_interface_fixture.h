/*
 * Sets up everything a test of the users controller needs and records what the controller does to
 * its surroundings. The constructor prepares the tree and pane, fills one user list and scripts
 * the engine to answer from it, so a test that changes a user in that list changes what the next
 * engine query returns. StartShown then opens the session and shows the area, after which tests
 * select rows and drive the controller. Dialog calls, signature kinds, window commands and status
 * messages are collected for checking.
 */
#pragma once
// The users controller over the real central interface on the shell
// harness, the real users pane (offscreen) and filter tree, scripted
// dialogs, and a small office with real key sets; alice is the user:
//
//   alice  the current user, online     dave   disabled
//   bob    online, a security officer   erin   no key set, online
//   carol  logged out
#include "../../shell/central/central_fixture.h"
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/key_session.h"
#include "support/test_users.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/users/directory/user_dir_dialogs.h"
#include "ui/users/directory/user_dir_interface.h"
#include "ui/users/directory/user_dir_list_view.h"
#include "ui/users/directory/user_dir_view.h"
#include "user_dir_pane_fixture.h"

#include <QItemSelectionModel>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vc::test::user_dir_interface_fixture {

// Answers at once without opening a window. Each call is noted as a word and the other user's
// name, for example "confirm bob".
class ScriptedUserDirDialogs : public vc::users::UserDirDialogs
{
public:
    std::optional<std::int32_t> ConfirmKeySignature(const vellumcrest_user& /*current_user*/,
                                                    const vellumcrest_user& other_user, QWidget*) override
    {
        calls.push_back("confirm " + other_user.get_username());
        // Runs before the answer is read, so the hook may change users, the session or even the
        // answer itself, as can happen while a modal dialog is open. Without a hook the step is
        // skipped.
        if (during_confirmation)
            during_confirmation();
        return confirmation;
    }
    void ShowFingerprint(const vellumcrest_user& user, QWidget*) override
    {
        calls.push_back("fingerprint " + user.get_username());
    }

    // The answer to the confirmation: the transitive flag on Yes, none on No.
    std::optional<std::int32_t> confirmation = 0;
    // What the rest of the program does while the confirmation is open.
    std::function<void()> during_confirmation;
    std::vector<std::string> calls;
};

class UserDirInterfaceFixture : public CentralFixture
{
public:
    UserDirInterfaceFixture()
    {
        // The members, controller included, are already constructed when this body runs. The
        // controller gets the tree and pane through functions, so it can be built before either is
        // initialized.
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        pane.InitializeView();
        pane.Initialize(&pane_host);
        pane.resize(900, 600);
        AddUser("alice", true);
        // AddUser returns the stored user, so the change made here reaches the list and not a
        // copy.
        AddUser("bob", true).set_security_officer(true);
        AddUser("carol", false);
        AddUser("dave", false).set_enabled(false);
        // Built with make_user and not through AddUser, which would give her keys; a user without
        // a key set is the case she stands for.
        auto erin = make_user("erin");
        erin->online = true;
        users.add(std::move(erin));
        // Makes a new snapshot from the list at each call, so it shows the users as they are at
        // that moment. Setting snapshot_fails makes the engine return null, for the path where no
        // user list can be had.
        harness.engine.script.local_users_info = [this] {
            return snapshot_fails ? nullptr : vellumcrest_user_info::create_from_users(users.get_users());
        };
        // An unknown name gives null. A known one gives a clone, so the caller owns its copy and
        // cannot change the fixture's list through it.
        harness.engine.script.local_user =
            [this](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
            const vellumcrest_user* user = users.lookup(name);
            return user != nullptr ? user->clone() : nullptr;
        };
        // Cloned once, unlike the two answers above: a later change to alice in the list does not
        // reach the current user unless a test sets this again.
        harness.engine.script.current_user = users.lookup("alice", true)->clone();
        // Fills in only the name and key index of the signed user, and notes the kind so that a
        // test can tell which sort of signature was asked for.
        harness.engine.script.sign_key_set = [this](vellumcrest_user& user, std::int32_t kind) {
            auto signature = std::make_unique<vellumcrest_user_key_signature>();
            signature->username = user.get_username();
            signature->key_index = user.get_key_index();
            signed_kinds.push_back(kind);
            return signature;
        };
    }

    vellumcrest_user& AddUser(const std::string& name, bool online)
    {
        auto user = make_user_with_keys(keys.crypto, name, (name + " pass phrase").c_str());
        user->online = online;
        user->set_activity_text(online ? "Online" : "");
        // The reference is taken before the move, because the pointer is null afterwards. It
        // refers to the user object itself, which stays where it is when its ownership passes to
        // the list.
        vellumcrest_user& added = *user;
        users.add(std::move(user));
        return added;
    }

    // An online session with the central interface started, the area shown.
    bool StartShown()
    {
        // The session has to come first, since the controller works over the central interface. On
        // failure the controller is left untouched and the caller should stop, usually with an
        // assertion.
        if (!StartSession())
            return false;
        controller.SetActive(true);
        controller.Activate(0);
        controller.Start(401);
        return true;
    }
    // Replaces the selection with the named users. The old one is cleared once and each row is
    // then added to it, so several names stay selected together; an empty list just clears. Rows
    // are looked up by name at each call, so their order in the list does not matter.
    void Select(const std::vector<QString>& names)
    {
        CVellumListCtrl& list = pane.ListView().GetListCtrl();
        list.selectionModel()->clearSelection();
        for (const QString& name : names)
            list.selectionModel()->select(list.model()->index(pane.ListView().FindUserRow(name), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString LastStatus() const
    {
        // A null string stands for no message so far, which spares tests a check before back().
        return harness.frame.status_messages.empty() ? QString() : harness.frame.status_messages.back();
    }
    std::size_t Queued() const { return central->Pump().Queue().Count(); }

    KeySession keys;
    vellumcrest_user_info users;
    bool snapshot_fails = false;
    std::vector<std::int32_t> signed_kinds;
    RecordingFilterTreeHost tree_host;
    FixedClientWindowProbe probe;
    RecordingMainWindow main_window;
    // Takes its host, probe and window by reference, so these must be declared above it.
    vc::shell::CHostTreeView tree{tree_host, probe, &main_window};
    RecordingUserDirPaneHost pane_host;
    vc::users::CUserDirView pane;
    ScriptedUserDirDialogs dialogs;
    std::vector<std::string> window_commands;
    // Declared last because it refers to members above; it is therefore destroyed first, while
    // they still exist. Opening a chat or a message only adds a word to window_commands.
    vc::users::CUserDirInterface controller{{harness.engine, *central, harness.frame, harness.prompter,
                                             harness.waits, dialogs, [this] { return &tree; },
                                             [this] { return &pane; }, nullptr,
                                             [this] { window_commands.emplace_back("new chat"); },
                                             [this] { window_commands.emplace_back("new message"); }}};
};

} // namespace vc::test::user_dir_interface_fixture
