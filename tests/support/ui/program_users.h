#pragma once
// What a person does in the real program's users dialogs, beside what
// ProgramPerson does in the documents pane: new users in the user manager
// and their temporary pass phrases in its log, a share group, the options
// dialog, and a later login from the connect dialog. Plain code, shared by
// the users area's program tests and the administration test; it answers
// with results and leaves the checking to its caller.
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "support/ui/modal_script.h"
#include "support/ui/program_messages.h"
#include "support/ui/program_person.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/pane/msg_edit_view.h"
#include "ui/shell/connect/connect_dlg.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/users/manager/user_manager_dlg.h"
#include "ui/users/options/options_ids.h"
#include "ui/users/options/options_property_page.h"
#include "ui/users/options/options_tab_dlg.h"
#include "ui/users/share_groups/share_groups_dlg.h"
#include "ui/users/share_groups/share_groups_ids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

inline constexpr int kUserManagerCommand = 32793;
inline constexpr int kShareGroupsCommand = 32796;
inline constexpr int kOptionsCommand = 32798;
inline constexpr int kOptionsSecurityTab = 3;
inline constexpr int kOptionsLocalTab = 5;

inline const QString kUserManagerCaption = QString::fromLatin1(users::kUserManagerCaption);
inline const QString kUserDetailsCaption = QStringLiteral("Vellumcrest - User Details");

// The person picks the entry of the user manager's "New" menu.
inline void ChooseNewInUserManager(users::CUserManagerDlg& dialog, const QString& entry)
{
    PopupMenuChoice choice(entry);
    static_cast<QAbstractButton*>(FindControl(&dialog, users::kIdUserManagerNew))->click();
    EXPECT_TRUE(choice.chosen()) << entry.toStdString();
}

// A new user's details as a person types them into the details dialog.
inline void TypeNewUserDetails(ModalScript& script, const QString& name, const QString& full_name,
                               const QString& email)
{
    script.Expect(kUserDetailsCaption)
        .Type(QStringLiteral("user_name"), name)
        .Type(QStringLiteral("full_name"), full_name)
        .Type(QStringLiteral("email"), email)
        .Press(QStringLiteral("OK"));
}

// The temporary pass phrases of a user manager log, by user name.
inline std::map<QString, QString> PassphrasesInLog(const QString& log)
{
    std::map<QString, QString> found;
    static const QRegularExpression block(
        QStringLiteral("Username: +([^\\r\\n]+)\\r?\\nPassword: +([^\\r\\n]+)"));
    for (auto match = block.globalMatch(log); match.hasNext();) {
        const QRegularExpressionMatch user = match.next();
        found[user.captured(1)] = user.captured(2);
    }
    return found;
}

// The text of the "User Manager Log" message that came to the person's
// inbox since it held these messages, shown as a click on its row shows it
// (empty when none came).
inline QString NewUserManagerLog(const ProgramPerson& person, const std::vector<std::int64_t>& inbox_before)
{
    ShowMessageFilter(person, CMsgInterface::kInbox);
    const std::string subject = "User Manager Log (" + person.user + ") ";
    std::int64_t log = 0;
    const bool came = WaitUntil(
        [&] {
            for (const std::int64_t id : MessagesInFilter(person, CMsgInterface::kInbox))
                if (std::find(inbox_before.begin(), inbox_before.end(), id) == inbox_before.end() &&
                    MessageRowText(person, id, messages::CMsgListView::kColSubject).rfind(subject, 0) == 0)
                    log = id;
            return log != 0;
        },
        kProgramWait);
    if (!came || !SelectMessageRow(person, log))
        return {};
    messages::CMsgView& pane = *MessagesPaneOf(person);
    if (!WaitUntil([&] { return pane.ShownMessage() == log; }, kProgramWait))
        return {};
    return pane.BodyView().Text();
}

// In "Share &Groups...": a new group of this name with the members at their
// permission levels ("Author", "Reader", ...), public when asked, then OK.
// chosen tells whether every level was picked from its menu.
struct ShareGroupMember
{
    std::string user;
    QString level;
};
inline void ScriptNewShareGroup(ModalScript& script, const QString& name,
                                const std::vector<ShareGroupMember>& members, bool is_public, bool& chosen,
                                const std::function<void(QWidget&)>& before_ok = {})
{
    const auto click = [](QWidget* window, int id) {
        auto* button = qobject_cast<QAbstractButton*>(FindControl(window, id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    };
    script.Expect(QString::fromLatin1(users::kShareGroupsCaption))
        .Run([=, &chosen](QWidget* window) {
            auto& dialog = static_cast<users::CShareGroupsDlg&>(*window);
            click(window, users::kIdGroupNew); // the next step names the group
            CUsersTreeCtrl& tree = dialog.Tree();
            chosen = true;
            for (const ShareGroupMember& member : members) {
                HTREEITEM item = tree.FindUserItem(member.user);
                ASSERT_NE(item, nullptr) << member.user;
                tree.SetCurrentItem(item);
                PopupMenuChoice choice{member.level};
                click(window, users::kIdGroupSetPermission);
                chosen = chosen && choice.chosen();
            }
            if (is_public)
                click(window, users::kIdGroupPublic);
            if (before_ok)
                before_ok(dialog);
        })
        .Press(QStringLiteral("OK"));
    script.Expect(QString::fromLatin1(users::kShareGroupNameCaption))
        .Type(QString(), name)
        .Press(QStringLiteral("OK"));
}

// Whether the person's store holds the share group with the member in it.
inline bool HoldsShareGroupWith(const ProgramPerson& person, const std::string& group,
                                const std::string& member)
{
    std::unique_ptr<vellumcrest_share_groups> groups;
    if (!person.client().get_local_share_groups(groups) || groups == nullptr)
        return false;
    std::int32_t permissions = 0;
    for (const auto& stored : groups->get_share_groups())
        if (stored->get_name() == group && stored->get_members().get_permissions(member, permissions))
            return true;
    return false;
}

// The options dialog's tab shown, once its page has read its values.
inline users::COptionsPropertyPage& ShowOptionsTab(users::COptionsTabDlg& sheet, int tab)
{
    sheet.GetTabControl()->setCurrentIndex(tab);
    auto& page = *static_cast<users::COptionsPropertyPage*>(sheet.GetPage(tab));
    EXPECT_TRUE(WaitUntil([&] { return !page.IsInitialising(); }, kProgramWait));
    return page;
}

// In "&Options...": the inactivity minutes on the security page and the
// new-message sound (the choice's data: 0 none) on the local page, then OK.
inline void ScriptLockoutAndSound(ModalScript& script, int idle_minutes, int message_sound)
{
    script.Expect(QString::fromLatin1(users::kOptionsTitle))
        .Run([idle_minutes, message_sound](QWidget* window) {
            auto& sheet = static_cast<users::COptionsTabDlg&>(*window);
            users::COptionsPropertyPage& security = ShowOptionsTab(sheet, kOptionsSecurityTab);
            auto* minutes = qobject_cast<QLineEdit*>(FindControl(&security, users::kIdInactivityMinutes));
            ASSERT_NE(minutes, nullptr);
            minutes->setText(QString::number(idle_minutes));
            users::COptionsPropertyPage& local = ShowOptionsTab(sheet, kOptionsLocalTab);
            auto* sound = qobject_cast<QComboBox*>(FindControl(&local, users::kIdMessageSoundChoice));
            ASSERT_NE(sound, nullptr);
            const int index = sound->findData(message_sound);
            ASSERT_GE(index, 0) << "no sound choice " << message_sound;
            sound->setCurrentIndex(index);
            emit sound->activated(index);
        })
        .Press(QStringLiteral("OK"));
}

// The connect dialog answered with the user's name and pass phrase.
inline void AnswerLogin(ModalScript& script, const std::string& user, const QString& passphrase)
{
    script.Expect(QStringLiteral("Vellumcrest - Connect to Server"))
        .Type(QString::number(shell::CConnectDlg::kIdUserName), QString::fromStdString(user))
        .Run([passphrase](QWidget* dialog) {
            auto* field =
                dialog->findChild<CObfuscatedEdit*>(QString::number(shell::CConnectDlg::kIdPassword));
            ASSERT_NE(field, nullptr);
            QTest::keyClicks(field, passphrase);
        })
        .Press(QStringLiteral("OK"));
}

// Disconnect from the menu, once nothing runs; true once "Disconnected".
inline bool DisconnectPerson(const ProgramPerson& person)
{
    return person.WaitSettled() && person.Run(shell::CMainFrameSession::kDisconnectCommand) &&
           WaitUntil([&] { return person.connection() == "Disconnected"; }, kProgramWait);
}

// The window closed as a person closes it, and the program ended.
inline bool ClosePerson(ProgramPerson& person)
{
    person.window().close();
    const bool closed = WaitUntil([&] { return !person.window().isVisible(); }, kProgramWait);
    person.app.ExitInstance(0);
    return closed;
}

} // namespace vc::test
