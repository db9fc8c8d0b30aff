/*
 * Builds a filled-in CreateWizInfo whose settings, file list, folder tree, users and services all
 * live in one CreateWizBench. The services fake passes user, office, prompter and wait calls on to
 * the shared office bench, and answers the others from public fields that a test sets beforehand.
 * The dialog fakes let their base class give the scripted result first and fill in the output only
 * on OK. Since the info holds plain pointers into the bench, the bench must stay in place and
 * outlive whatever uses it.
 */
#pragma once
// The create wizard's bench: the small office of the share-list dialogs
// (alice the current user, bob trusted in "Sales", carol untrusted, the
// groups "board", "ghosts" and "mixed"), a folder tree with "Projects" and
// "Projects\Alpha", scripted account and security dialogs, a fake of the
// program's services over a temporary folder, the modal script and the
// scripted prompter, and a private template layout: $XDG_DATA_DIRS names
// one data folder and $HOME holds the user's Templates folder.
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/shell/fake_dialogs.h"
#include "support/temp_dir.h"
#include "support/ui/scoped_environment.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/create_wizard/create_wiz_services.h"
#include "ui/documents/state/document_create_settings.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/ports/port_results.h"
#include "ui/users/share_lists/share_list_bench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::create_wiz_bench {

// Confirms what the scripted result allows: the group's members, or the
// folder users' list as it came.
class ConfirmingAccountDialogs : public FakeAccountDialogs
{
public:
    // The base call comes first because it supplies the scripted result; the members are copied
    // only on OK. The index picks the group directly, so it must be a valid position in the
    // groups.
    int ConfirmShareGroup(const vellumcrest_share_groups& groups, std::int32_t index,
                          vellumcrest_user_info& users, vellumcrest_object_share_list& confirmed) override
    {
        const int result = FakeAccountDialogs::ConfirmShareGroup(groups, index, users, confirmed);
        if (result == vc::shell::kResultOk)
            groups.get_share_groups()[static_cast<std::size_t>(index)]->get_members().copy(confirmed);
        return result;
    }
    int ConfirmShareGroup(const vellumcrest_object_share_list& list, vellumcrest_user_info& users,
                          vellumcrest_object_share_list& confirmed) override
    {
        // Recorded before the result is known, so a list the user turned down can be checked too.
        offered_lists.push_back(EntriesOf(list));
        const int result = FakeAccountDialogs::ConfirmShareGroup(list, users, confirmed);
        if (result == vc::shell::kResultOk)
            list.copy(confirmed);
        return result;
    }
    // One element for each call of the list overload, in call order. The group overload adds
    // nothing here.
    std::vector<std::vector<std::pair<std::string, std::int32_t>>> offered_lists;
};

// Key signing that signs one key on OK.
class SigningSecurityDialogs : public FakeSecurityDialogs
{
public:
    // On OK one default-made signature is appended, whatever the list holds. Tests can count
    // signatures by it, but not tell whose key was signed.
    int KeySigningOnDemand(const vellumcrest_user_info& users, vellumcrest_object_share_list& list,
                           bool removal, vc::shell::KeySignatures& signatures, QWidget* parent) override
    {
        const int result = FakeSecurityDialogs::KeySigningOnDemand(users, list, removal, signatures, parent);
        if (result == vc::shell::kResultOk)
            signatures.push_back(std::make_unique<vellumcrest_user_key_signature>());
        return result;
    }
};

// Keeps a reference to the office bench, which must therefore outlive it. Everything a test may
// steer is a public field read at the time of the call, so it can be changed between two steps of
// the wizard.
class FakeCreateWizServices : public CreateWizServices
{
public:
    FakeCreateWizServices(ShareListBench& office, const QString& temp_folder)
        : office_(office), temp_folder_(temp_folder)
    {}

    // What the folder's documents are shared with, by folder path ("\"-joined).
    std::map<QString, vellumcrest_object_share_list> folder_users;
    QStringList statuses = {QStringLiteral("Draft"), QStringLiteral("Final")};
    bool secure_delete_default = false;
    bool session_ready = true;
    // A temporary name that cannot be made: CreateTempFileName answers empty.
    bool refuse_temp_names = false;
    // When set, the path CreateTempFileName answers.
    QString forced_temp_path;
    // The kinds passed to DoWarning, in call order. No dialog opens for them.
    std::vector<int> warnings;
    ConfirmingAccountDialogs accounts;
    SigningSecurityDialogs security;

    bool SetShareListFromUsers(vellumcrest_object_share_list& share_list, const QStringList& folders) override
    {
        // The folder names are joined to form the key: "Projects" and "Alpha" look up
        // "Projects\Alpha". A folder without an entry answers false and leaves the share list as
        // it was, which differs from an entry with an empty list, which answers true.
        const auto found = folder_users.find(folders.join(QLatin1Char('\\')));
        if (found == folder_users.end())
            return false;
        found->second.copy(share_list);
        return true;
    }
    QString GetCurrentUserName() const override { return office_.session.GetCurrentUserName(); }
    QString GetOfficeName() const override { return office_.session.GetOfficeName(); }
    void ShowDebugMessage(const QString& text) override { office_.session.ShowDebugMessage(text); }
    UsersTreeServices GetUsersTreeServices() override { return office_.session.GetUsersTreeServices(); }
    vc::shell::AccountDialogs& GetAccountDialogs() override { return accounts; }
    Prompter& GetPrompter() override { return office_.prompter; }
    WaitIndicator& GetWaitIndicator() override { return office_.waits; }
    QStringList GetStatusTexts() override { return statuses; }
    // The refusal is looked at first, then the forced path, which is returned even if a file is
    // there. Otherwise the first free name is taken: with "plan.odt" present the answer is
    // "(1)plan.odt", then "(2)plan.odt". The file itself is not created, so a second call before
    // it is written gives the same path.
    QString CreateTempFileName(const QString& file_name) override
    {
        if (refuse_temp_names)
            return QString();
        if (!forced_temp_path.isEmpty())
            return forced_temp_path;
        QString candidate = QDir(temp_folder_).filePath(file_name);
        for (int number = 1; QFileInfo::exists(candidate); ++number)
            candidate = QDir(temp_folder_).filePath(QStringLiteral("(%1)%2").arg(number).arg(file_name));
        return candidate;
    }
    QString GetTempFolder() override { return temp_folder_; }
    bool SecureDeleteImportsByDefault() override { return secure_delete_default; }
    bool IsSessionReady() override { return session_ready; }
    void DoWarning(int warning_kind, QWidget*) override { warnings.push_back(warning_kind); }
    vc::shell::SecurityDialogs& GetSecurityDialogs() override { return security; }

private:
    ShareListBench& office_;
    QString temp_folder_;
};

// Makes the folder with any missing parents and hands the path back, so that the bench can create
// folders inside its member initialisers.
inline QString MakeFolder(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

// Replaces existing content. The ASSERT needs a void function and ends only this helper, so the
// calling test goes on after a failure.
inline void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // The marker lets a comparison tell a file that can't be opened from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The order of the members matters: root comes first because the later initialisers build their
// paths from it, and office comes before the services that refer to it. The constructor body runs
// once all of them exist, so it can safely store their addresses in info.
struct CreateWizBench
{
    explicit CreateWizBench(std::int32_t mode = kCreateWizNewDocument)
    {
        info.mode = mode;
        info.settings = &settings;
        info.files = &files;
        info.services = &services;
        info.users = &office.users;
        info.share_groups = &office.groups;
        info.folder_tree = &folders;
        folders.AddPath({QStringLiteral("Projects"), QStringLiteral("Alpha")});
        settings.folders = {"Projects"};
        settings.share_list.set_full_share("alice");
    }

    QString Root() const { return QString::fromStdString(root.path().string()); }
    QString Temp() const { return Root() + QStringLiteral("/temp"); }
    QString DataTemplates() const { return Root() + QStringLiteral("/data/templates"); }
    QString UserTemplates() const { return Root() + QStringLiteral("/home/Templates"); }

    TempDir root;
    ShareListBench office;
    FakeCreateWizServices services{office, MakeFolder(Temp())};
    // The variable must name the folder above the templates. "/templates" has 10 characters, so
    // cutting 10 from ".../data/templates" leaves ".../data"; the same cut turns
    // ".../home/Templates" into ".../home" for HOME.
    ScopedEnvironmentVariable data_dirs{"XDG_DATA_DIRS",
                                        (MakeFolder(DataTemplates()).chopped(10)).toLocal8Bit()};
    ScopedEnvironmentVariable home{"HOME", MakeFolder(UserTemplates()).chopped(10).toLocal8Bit()};
    // Points into the private home, so a configuration of the user running the tests is not picked
    // up through this variable. The folder is only named here, not created.
    ScopedEnvironmentVariable config_home{"XDG_CONFIG_HOME",
                                          (Root() + QStringLiteral("/home/.config")).toLocal8Bit()};
    DocumentCreateSettings settings;
    QStringList files;
    CFolderTree folders;
    CreateWizInfo info;
};

} // namespace vc::test::create_wiz_bench
