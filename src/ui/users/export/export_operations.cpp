/*
 * Exports the office's users and share groups to files and imports them again, with the file
 * dialog, prompts and wait indicator reached through the ports. An export copies the objects into
 * records and stores them in one container. An import loads the container, tests each record by
 * itself and adds those that pass to the live collection, so a refused record does not undo
 * earlier ones. Refusals are logged and gathered for a single closing report, and the caller's
 * callback runs once if anything was added.
 */
#include "ui/users/export/export_operations.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_group.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/file_chooser.h"
#include "ui/users/export/export_share_groups.h"
#include "ui/users/export/export_users.h"
#include "ui/users/manager/user_details_checks.h"

#include <QFile>
#include <QStringList>

#include <optional>
#include <string>
#include <unordered_set>

namespace {

const QString kCaption = QStringLiteral("Vellumcrest");
const QString kExtension = QStringLiteral("dat");
const QString kExportTitle = QStringLiteral("Choose export file");
const QString kImportTitle = QStringLiteral("Choose a file to import");

void Tell(const UsersExportPorts& ports, const QString& text, PromptIcon icon)
{
    ports.prompter->Prompt(ports.parent, text, kCaption, icon, PromptButtons::Ok);
}

// The path is encoded the way Qt encodes file names for the system; prompts and log lines use the
// QString instead.
std::string FileSystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The path goes in as the proposal and comes out as the user's choice. False means no file was
// chosen, and the exports then end without a message.
bool ChooseExportFile(const UsersExportPorts& ports, const QString& office_name, const QString& suffix,
                      QString& path)
{
    path = ProposedExportFileName(office_name, suffix);
    return ports.choose_file(path, kExportTitle, true);
}

// The user and full names without the white space at either end, as the
// details dialog trims its fields. Trimmed as bytes and only when they are
// UTF-8: a name that is not stays as the file holds it, for the rules to
// refuse, instead of being changed on its way through a QString.
void TrimImportedNames(VellumcrestExportUser& record)
{
    for (std::string* name : {&record.UserName, &record.FullName})
        if (vc::users::is_valid_utf8(*name))
            *name = std::string(vc::users::trim_white_space(*name));
}

// Why the (trimmed) record may not join the office as a new user, empty when
// it may: the office's rules for a new user's names and contact data, then
// the details dialog's own checks. `taken` holds the names in use, folded.
std::string ImportedUserRefusal(const VellumcrestExportUser& record,
                                const std::unordered_set<std::string>& taken)
{
    // The record's own rules run first, on the raw bytes: converting a name that is not UTF-8 to a
    // QString would replace the bad bytes, and the dialog's checks would judge a different name.
    if (std::string refusal = record.Refusal(); !refusal.empty())
        return refusal;
    // The fields are UTF-8 now, so the dialog sees them as the file holds them.
    const UserDetailsInput input{QString::fromStdString(record.UserName),
                                 QString::fromStdString(record.FullName),
                                 QString::fromStdString(record.Email)};
    // Names are compared folded, so two spellings that fold alike count as the same name. The set
    // must therefore hold folded names only.
    const UserNameTaken name_taken = [&taken](const std::string& name) {
        return taken.count(vc::users::fold_user_name(name)) != 0;
    };
    const std::optional<UserDetailsRefusal> refusal = CheckUserDetails(input, std::string(), name_taken);
    if (!refusal)
        return {};
    // The dialog's text in one line, as the report and the log list it.
    QString reason = refusal->text.section(QLatin1Char('\n'), 0, 0);
    // The reason ends up inside parentheses or behind a dash, so "Name in use" becomes "name in
    // use".
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    return reason.toStdString();
}

// Whether the user lies inside the part of the office the importer manages.
bool InsideImportersPart(const vellumcrest_user* importer, const vellumcrest_user& user)
{
    // Without an importer, or with one who has no levels, the part is the whole office.
    if (importer == nullptr)
        return true;
    const std::int32_t levels = importer->get_level_count();
    if (levels == 0)
        return true;
    if (user.get_section() != importer->get_section())
        return false;
    // The section matches already. An importer with one level in Sales accepts users of any
    // subsection there; one with two levels in Sales/North refuses a user of Sales/South.
    return levels < 2 || user.get_subsection() == importer->get_subsection();
}

// Whether the file's signature verifies; reason says why not.
bool FileIsSigned(const UsersExportPorts& ports, const QString& path, std::string& reason)
{
    // The check is optional: without it each file counts as unsigned, which costs imported
    // security officers their flag but does not stop the import.
    if (!ports.file_signature_verifies) {
        reason = "the file is not signed";
        return false;
    }
    if (ports.file_signature_verifies(path, reason))
        return true;
    // The reason goes into the log line of a dropped flag, so a check that gives none gets a
    // general one.
    if (reason.empty())
        reason = "the file's signature does not verify";
    return false;
}

} // namespace

// The ports keep plain pointers to the parent and the prompter, and the file dialog's lambda holds
// the parent too, so both must outlive the ports.
UsersExportPorts ProgramUsersExportPorts(QWidget* parent, Prompter& prompter)
{
    UsersExportPorts ports;
    ports.parent = parent;
    ports.prompter = &prompter;
    ports.wait = &DefaultWaitIndicator();
    ports.choose_file = [parent](QString& path, const QString& title, bool save) {
        return save ? GetSavePathFilename(path, title, kExtension, parent)
                    : GetOpenPathFilename(path, title, kExtension, parent);
    };
    return ports;
}

// A slash in an office name would otherwise read as a folder. "North/South" with " users.dat"
// gives "North_South users.dat"; only the office name is changed, the suffix is taken as it is.
QString ProposedExportFileName(const QString& office_name, const QString& suffix)
{
    QString name = office_name;
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return name + suffix;
}

void ExportUsers(const UsersExportPorts& ports, const vellumcrest_user_info& users,
                 const QString& office_name)
{
    // Asked before the file dialog, so nobody picks a name for an export that cannot happen.
    if (users.get_count() == 0) {
        Tell(ports, QStringLiteral("There are no users to export."), PromptIcon::Warning);
        return;
    }
    QString path;
    if (!ChooseExportFile(ports, office_name, QStringLiteral(" users.dat"), path))
        return;
    bool stored = false;
    {
        WaitCursor wait(*ports.wait);
        VellumcrestExportUsers file;
        for (const auto& user : users.get_users()) {
            // The one state left out: such a user was removed before anything was sent. Users in
            // other states are exported.
            if (user->management_state == vellumcrest_user::kCreatedThenDeleted)
                continue;
            auto record = std::make_unique<VellumcrestExportUser>();
            record->CopyFrom(*user);
            file.Users.push_back(std::move(record));
        }
        stored = file.StoreToFile(FileSystemPath(path));
    }
    // The wait cursor's block has ended here, so the message does not open under it.
    if (stored)
        Tell(ports, QStringLiteral("Users exported to %1").arg(path), PromptIcon::Information);
    else
        Tell(ports, QStringLiteral("Error writing to %1").arg(path), PromptIcon::Warning);
}

// Each record passes its tests in a fixed order: trimmed, passed over if the user exists, checked
// against the name and contact rules, then against the importer's part of the office. Only then
// may it lose the security-officer flag and join the users.
void ImportUsers(const UsersExportPorts& ports, vellumcrest_user_info& users, const QString& office_name,
                 const vellumcrest_user* importer, const std::function<void()>& users_added)
{
    QString path;
    if (!ports.choose_file(path, kImportTitle, false))
        return;
    bool added = false;
    QStringList refused;
    {
        WaitCursor wait(*ports.wait);
        std::unique_ptr<VellumcrestExportUsers> file;
        if (!VellumcrestExportUsers::LoadFromFile(FileSystemPath(path), file)) {
            Tell(ports, QStringLiteral("Error reading %1").arg(path), PromptIcon::Warning);
            return;
        }
        // Anyone can write a file: only a signed one may make a security officer.
        std::string unsigned_reason;
        // Asked once for the whole file; the answer holds for all its records.
        const bool is_signed = FileIsSigned(ports, path, unsigned_reason);
        // Starts with the names in use and grows with each user added, so a later record also
        // meets the names taken earlier from the same file.
        std::unordered_set<std::string> taken = users.taken_user_names();
        for (const auto& record : file->Users) {
            if (!record)
                continue;
            // Trimmed before the lookup, so " Ann " finds an existing Ann. An existing user is
            // passed over without a log line or an entry in the report.
            TrimImportedNames(*record);
            // A user created and removed again before anything was sent frees
            // his name, as in the tree: the record takes it as a new user.
            if (const vellumcrest_user* present = users.lookup(record->UserName);
                present != nullptr && present->management_state != vellumcrest_user::kCreatedThenDeleted)
                continue;
            if (const std::string reason = ImportedUserRefusal(*record, taken); !reason.empty()) {
                LogMessage("ImportUsers: " + record->UserName + " from " + path.toStdString() +
                           " not imported - " + reason);
                refused.append(QStringLiteral("%1 (%2)").arg(QString::fromStdString(record->UserName),
                                                             QString::fromStdString(reason)));
                continue;
            }
            // The part test compares sections of a user, so the user is made first; one outside
            // the part is simply dropped with its pointer.
            std::unique_ptr<vellumcrest_user> user = record->MakeUser();
            if (!InsideImportersPart(importer, *user)) {
                LogMessage("ImportUsers: " + user->get_username() + " from " + path.toStdString() +
                           " not imported - outside the part of the office the importer manages");
                refused.append(QStringLiteral("%1 (outside the part of the office you manage)")
                                   .arg(QString::fromStdString(user->get_username())));
                continue;
            }
            // The user still joins, only without the flag. This is told in the log alone, not in
            // the report.
            if (user->is_security_officer() && !is_signed) {
                user->set_security_officer(false);
                LogMessage("ImportUsers: " + user->get_username() + " from " + path.toStdString() +
                           " imported without the security-officer flag - " + unsigned_reason);
            }
            // The user takes the name of the importing office, whichever office wrote the file,
            // and counts as newly created.
            user->set_officename(office_name.toStdString());
            user->management_state = vellumcrest_user::kCreated;
            // The name must be noted before the move below, which leaves the pointer null.
            taken.insert(vc::users::fold_user_name(user->get_username()));
            users.add(std::move(user));
            added = true;
        }
    }
    // Called once after the loop, however many users joined, and not at all when none did.
    if (added && users_added)
        users_added();
    QString report = QStringLiteral("Users imported from %1").arg(path);
    // The report keeps its first line even if all records were refused; the refusals follow as
    // "bob (reason), eve (reason)".
    if (!refused.isEmpty())
        report += QStringLiteral("\n\nNot imported: ") + refused.join(QStringLiteral(", "));
    Tell(ports, report, PromptIcon::Information);
}

void ExportShareGroups(const UsersExportPorts& ports, const vellumcrest_share_groups& groups,
                       const QString& office_name, const std::function<void()>& commit_selected)
{
    // Runs before the groups are read, so that what it changes in them reaches both the count and
    // the file.
    if (commit_selected)
        commit_selected();
    if (groups.get_share_group_count() == 0) {
        Tell(ports, QStringLiteral("There are no share groups to export."), PromptIcon::Warning);
        return;
    }
    QString path;
    if (!ChooseExportFile(ports, office_name, QStringLiteral(" share groups.dat"), path))
        return;
    bool stored = false;
    {
        WaitCursor wait(*ports.wait);
        VellumcrestExportShareGroups file;
        // Unlike the users' export, this one filters nothing: each group becomes a record.
        for (const auto& group : groups.get_share_groups()) {
            auto record = std::make_unique<VellumcrestExportShareGroup>();
            record->CopyFrom(*group);
            file.ShareGroups.push_back(std::move(record));
        }
        stored = file.StoreToFile(FileSystemPath(path));
    }
    if (stored)
        Tell(ports, QStringLiteral("Share groups exported to %1").arg(path), PromptIcon::Information);
    else
        Tell(ports, QStringLiteral("Error writing to %1").arg(path), PromptIcon::Warning);
}

void ImportShareGroups(const UsersExportPorts& ports, vellumcrest_share_groups& groups,
                       const vellumcrest_user_info& users, std::int32_t key_expiry_months,
                       const std::function<void()>& commit_selected,
                       const std::function<void()>& groups_added)
{
    QString path;
    if (!ports.choose_file(path, kImportTitle, false))
        return;
    // Runs only once a file is chosen, so a cancelled dialog leaves the pending edits alone, and
    // before the load, so the name comparison sees its result.
    if (commit_selected)
        commit_selected();
    bool added = false;
    QStringList refused;
    {
        WaitCursor wait(*ports.wait);
        std::unique_ptr<VellumcrestExportShareGroups> file;
        if (!VellumcrestExportShareGroups::LoadFromFile(users, key_expiry_months, FileSystemPath(path),
                                                        file)) {
            Tell(ports, QStringLiteral("Error reading %1").arg(path), PromptIcon::Warning);
            return;
        }
        // Counts from 1 and includes empty records, so the number matches the place in the file.
        // Refused groups are reported by it because their name is missing or unacceptable.
        int position = 0;
        for (const auto& record : file->ShareGroups) {
            ++position;
            if (!record)
                continue;
            // Trimmed for this test only; a name of blanks counts as none, while the steps below
            // use the name as the file holds it.
            if (QString::fromStdString(record->Name).trimmed().isEmpty()) {
                LogMessage("ImportShareGroups: the share group in record " + std::to_string(position) +
                           " of " + path.toStdString() + " has no name");
                refused.append(QStringLiteral("the share group in record %1 (no name)").arg(position));
                continue;
            }
            if (const std::string refusal = vc::users::share_group_name_refusal(record->Name);
                !refusal.empty()) {
                LogMessage("ImportShareGroups: the share group in record " + std::to_string(position) +
                           " of " + path.toStdString() + " not imported - " + refusal);
                refused.append(QStringLiteral("the share group in record %1 (%2)")
                                   .arg(QString::number(position), QString::fromStdString(refusal)));
                continue;
            }
            // The live groups are searched anew for each record, so a group added from an earlier
            // record counts as well. The comparison is exact, without the folding user names get,
            // and a match is passed over without a report entry.
            bool present = false;
            for (const auto& group : groups.get_share_groups())
                present = present || group->get_name() == record->Name;
            if (present)
                continue;
            groups.add_share_group(record->MakeShareGroup());
            // Set only beside an actual addition, so an import that adds nothing leaves the flag
            // as it was.
            groups.set_valid(true);
            added = true;
        }
    }
    if (added && groups_added)
        groups_added();
    QString report = QStringLiteral("Share groups imported from %1").arg(path);
    if (!refused.isEmpty())
        report += QStringLiteral("\n\nNot imported: ") + refused.join(QStringLiteral(", "));
    Tell(ports, report, PromptIcon::Information);
}
