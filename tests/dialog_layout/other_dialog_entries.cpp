// The users' share lists and details, the options, the e-mail notification wizard, the
// chat's exit question, the About box, the warnings, and the windows the
// program takes from Qt: the message box and the folder chooser.
#include "app/about_dlg.h"
#include "dialog_layout/dialog_catalogue.h"
#include "support/shell/fake_platform.h"
#include "support/ui/scripted_prompter.h"
#include "ui/chat/window/chat_exit_dialog.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/components/shell/folder_chooser.h"
#include "ui/components/users_tree/users_tree_fixture.h"
#include "ui/components/warnings/warning_dlg.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/components/warnings/warning_dlg_no_options.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/documents/requests/email_notification_params.h"
#include "ui/messages/email_notification/email_notification_services.h"
#include "ui/messages/email_notification/email_notification_wizard.h"
#include "ui/messages/recording_mail_launcher.h"
#include "ui/messages/smtp_mail_sender.h"
#include "ui/security/office_options.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/manager/user_manager_details_dlg.h"
#include "ui/users/manager/user_manager_dlg.h"
#include "ui/users/manager/user_manager_section_dlg.h"
#include "ui/users/options/options_tab_dlg.h"
#include "ui/users/share_groups/share_groups_details_dlg.h"
#include "ui/users/share_groups/share_groups_dlg.h"
#include "ui/users/share_lists/confirm_share_group_dlg.h"
#include "ui/users/share_lists/share_list_bench.h"
#include "ui/users/share_lists/share_list_dlg.h"

#include <QLineEdit>
#include <QTemporaryDir>

namespace vc::test {

namespace {

// Looks the group up by name, so an entry does not depend on the order in which the bench lists
// its groups. The first match wins. A name that is not found gives 0, which is also the index of
// the first group, so the result alone does not tell the two apart.
std::int32_t GroupIndex(const ShareListBench& b, const std::string& name)
{
    const auto& groups = b.groups.get_share_groups();
    for (std::size_t index = 0; index < groups.size(); ++index) {
        if (groups[index]->get_name() == name)
            return static_cast<std::int32_t>(index);
    }
    return 0;
}

struct WarningBench
{
    // Loads an office policy that allows suppression and has the login warning on, then sets the
    // session state. The policy is a local used only for loading; what the warnings consult
    // afterwards is the central interface.
    WarningBench()
    {
        COfficeOptions policy;
        policy.SetAllowSuppression(true);
        policy.SetDisplayLoginWarning(true);
        central.LoadOfficeOptions(policy);
        central.SetSessionState(true, true, false);
    }

    PopupRegistry registry;
    // Refers to the registry above and is destroyed before it.
    ScopedPopupRegistry installed{registry};
    StandInCentralInterface central;
};

// Gives each of the eight steps of a mail exchange the same limit. The function bears the name of
// the type it returns, so the type is written with its namespace, here and inside; the bare name
// would mean the function.
vc::mail::SmtpTimeouts SmtpTimeouts()
{
    vc::mail::SmtpTimeouts timeouts;
    // Whole seconds turn into milliseconds without loss: 30 s become 30,000 ms.
    const std::chrono::milliseconds limit = std::chrono::seconds(30);
    timeouts.connect = timeouts.greeting = timeouts.command = timeouts.mail = limit;
    timeouts.recipient = timeouts.data_command = timeouts.data_block = timeouts.data_end = limit;
    return timeouts;
}

// The recipients page passed with its rows as they came.
void ChooseRecipients(QWidget& window)
{
    // The button is found by its label as the code writes it, with the & that marks the shortcut
    // letter, so a new label on the page has to be followed here.
    PressButton(window, QStringLiteral("Select &All"));
}

} // namespace

// These dialogs have less in common than the documents' ones, so most entries set up their own
// surroundings. The order inside each is the same: popup registry or bench first, then the data,
// then the dialog. Locals are destroyed the other way round, so the dialog goes before everything
// it was given.
std::vector<DialogEntry> OtherDialogEntries()
{
    return {
        {"Options",
         {"COptionsTabDlg", "COptionsPageDocuments", "COptionsPageMessages", "COptionsPageChat",
          "COptionsPageSecurity", "COptionsPageTrustList", "COptionsPageLocal", "COptionsPageOther"},
         [](QWidget& main_window) {
             // One entry covers the sheet and its seven pages, because the inspector makes each
             // page current in turn while the sheet is open. All eight classes are therefore
             // listed, and a page that is never reached fails the test by name.
             PopupRegistry registry;
             const ScopedPopupRegistry installed(registry);
             ScriptedPrompter prompter;
             FakeSoundPlayer sounds;
             COptions options;
             // Left at its defaults, unlike the policy in WarningBench, which switches settings
             // on.
             const COfficeOptions policy;
             users::COptionsTabDlg sheet(options, policy, {prompter, sounds, [] { return true; }},
                                         &main_window);
             sheet.DoModal();
         }},
        {"Share list",
         {"CShareListDlg"},
         [](QWidget& main_window) {
             ShareListBench b;
             // Two users with different rights, alice as manager and bob as author. The dialog
             // below is also given alice's name on its own, so the list contains that user too.
             vellumcrest_object_share_list list =
                 ShareListOf({{"alice", kManagerWord}, {"bob", kAuthorWord}});
             users::CShareListDlg dialog(&main_window, QStringLiteral("Vellumcrest - Message Share List"),
                                         QStringLiteral("Choose the users who may read the message:"), list,
                                         b.users, b.groups, b.session, nullptr, -1, QStringLiteral("alice"));
             dialog.DoModal();
         }},
        {"Confirm share group",
         {"CConfirmShareGroupDlg"},
         [](QWidget& main_window) {
             // The group is looked up in the same bench that supplies the dialog's groups, so the
             // index fits the list it is used on.
             ShareListBench b;
             users::CConfirmShareGroupDlg dialog(b.groups, GroupIndex(b, "mixed"), b.users, b.session,
                                                 &main_window);
             dialog.DoModal();
         }},
        {"Share groups",
         {"CShareGroupsDlg"},
         [](QWidget& main_window) {
             ShareListBench b;
             // Without the group of disabled members, whose warning would come first.
             b.groups.remove_share_group(GroupIndex(b, "ghosts"));
             users::CShareGroupsDlg dialog(QStringLiteral("Orrinford head office"), b.users, b.groups,
                                           QStringLiteral("alice"), b.session, &main_window);
             dialog.DoModal();
         }},
        {"Share group name",
         {"CShareGroupsDetailsDlg"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             // The names already in use. The name offered to the dialog, "Quarterly reviewers", is
             // not among them. The set is a local of its own so that it outlives the dialog.
             const std::set<std::string> taken{"board"};
             users::CShareGroupsDetailsDlg dialog(QStringLiteral("Quarterly reviewers"), taken, &main_window);
             dialog.DoModal();
         }},
        {"User details",
         {"CUserManagerDetailsDlg"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             utree::UsersTreeFixture tree{true};
             // A reference, not a copy: the address and description set next go to the same user
             // object that is handed to the dialog. The fixture must therefore outlive the dialog.
             vellumcrest_user& carol = tree.User("carol");
             carol.set_email("carol.jones@example.org");
             carol.set_description("Accounts, third floor");
             CUserManagerDetailsDlg dialog(carol, QStringLiteral("Orrinford head office"), tree.tree, false,
                                           false, &main_window);
             dialog.DoModal();
         }},
        {"User manager",
         {"CUserManagerDlg"},
         [](QWidget& main_window) {
             // Users and session both come from this one bench, which stays alive until the dialog
             // has been destroyed.
             ShareListBench b;
             users::CUserManagerDlg dialog(QStringLiteral("Orrinford head office"), b.users,
                                           QStringLiteral("alice"), b.session, shell::NewUserEmailMode::None,
                                           false, QString(), &main_window);
             dialog.DoModal();
         }},
        {"User manager section name",
         {"CUserManagerSectionDlg"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             utree::UsersTreeFixture tree{true};
             // The label and the present name are passed as texts, together with the tree and its
             // top item, so the section's name is shown against a real tree.
             CUserManagerSectionDlg dialog(QStringLiteral("Subsection Name:"), QStringLiteral("East"),
                                           *tree.tree, tree.tree->GetTopItem(), &main_window);
             dialog.DoModal();
         }},
        {"E-mail notification",
         {"EmailNotificationWizard", "EmailNotificationPageRecipients", "EmailNotificationPageMessage"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             StandInCentralInterface central;
             ScriptedPrompter prompter;
             vc::mail::test::RecordingMailLauncher launcher;
             // The callback names this machine itself as the mail server, so a connection, if one
             // were made, would not leave it.
             vc::messages::SmtpMailSender smtp([] { return std::string("127.0.0.1"); }, 1, SmtpTimeouts());
             // Declared after the prompter, the launcher and the sender it is given, so it is gone
             // before they are.
             EmailNotificationServices services{
                 {"alice", "Alice Example", "alice@example.org", "Orrinford head office"},
                 prompter,
                 launcher,
                 smtp};
             // Names and folders are lists read side by side, here with one document in one
             // folder.
             EMAIL_NOTIFICATION_PARAMS params(&central, EMAIL_NOTIFICATION_PARAMS::kDocuments,
                                              {QStringLiteral("Quarterly report for the board 2006.doc")},
                                              {QStringLiteral("Projects\\Alpha")});
             // One recipient with a full name and one without, so the recipients page shows both
             // kinds of row.
             params.AddRecipient("carol", "Carol Jones", "carol.jones@example.org", true);
             params.AddRecipient("bob", "", "bob@example.org", true);
             // No dialog object is made here; this call builds and runs the wizard itself.
             // ChooseRecipients, the entry's last field, works on the recipients page so that Next
             // can lead on to the message page, whose class is listed above as well.
             DoEmailNotificationWizard(&main_window, params, services);
         },
         {},
         &ChooseRecipients},
        {"Leave the chat",
         {"ChatExitDialog"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             ChatExitDialog dialog(&main_window);
             dialog.DoModal();
         }},
        {"About Vellumcrest",
         {"CAboutDlg"},
         [](QWidget& main_window) {
             // Given nothing but its parent; no popup registry or session is set up for it.
             vc::app::CAboutDlg dialog(&main_window);
             dialog.DoModal();
         }},
        {"Warning",
         {"CWarningDlg"},
         [](QWidget& main_window) {
             // The bench stands for the session: the warning is given its central interface, with
             // the policy and the session state already loaded.
             WarningBench b;
             CWarningDlg dialog(b.central, kWarningExport, &main_window);
             dialog.DoModal();
         }},
        {"Read Me",
         {"CWarningDlgNoHide"},
         [](QWidget& main_window) {
             // This dialog is not given the central interface; the bench is still needed for the
             // popup registry it installs.
             WarningBench b;
             CWarningDlgNoHide dialog(kWarningPasswordReadMe, nullptr, &main_window);
             dialog.DoModal();
         }},
        {"Database path warning",
         {"CWarningDlgNoOptions"},
         [](QWidget& main_window) {
             WarningBench b;
             // The dialog gets the address of this flag, so the flag is declared first and is
             // still there when the dialog is destroyed.
             bool show = true;
             CWarningDlgNoOptions dialog(&show, kWarningDatabasePath, &main_window);
             dialog.DoModal();
         }},
        {"Message box",
         {"OwnedMessageBox"},
         [](QWidget& main_window) {
             // The prompter that opens a real message box, where other entries use a scripted one,
             // since the box itself is what is to be seen here. The answer it returns is not used.
             MessageBoxPrompter prompter;
             prompter.Prompt(
                 &main_window,
                 QStringLiteral("The document \"Quarterly report for the board 2006.doc\" is checked out "
                                "by bob.  Do you want to override his lock?"),
                 QStringLiteral("Vellumcrest"), PromptIcon::Question, PromptButtons::YesNoCancel);
         }},
        {"Choose a folder",
         {"FolderDialog"},
         [](QWidget& main_window) {
             // The directory is created on disk here and removed when this object is destroyed, so
             // the chooser starts in a folder that exists for as long as it is open.
             QTemporaryDir folder;
             MessageBoxPrompter prompter;
             ChooseFolder(folder.path(), &main_window, QStringLiteral("Vellumcrest - Choose the Data Folder"),
                          prompter);
         }},
    };
}

} // namespace vc::test
