#pragma once
// What the user manager's and the share-groups dialog's export and import
// buttons do with the dialog's working data. Every message box is captioned
// "Vellumcrest"; files are chosen with the default extension "dat".
//
// Exports refuse an empty directory or an empty share-groups record with a
// warning, propose "<office> users.dat" or "<office> share groups.dat" (the
// office name made safe as a file name), and report where the file went or
// that it could not be written. Users removed again in the user manager
// (change state 4) are not exported.
//
// Imports add the records whose names are new, in file order, and never
// replace anything: users under the current office's name as new users
// (change state 2), share groups as stored (public or private) without a
// signature, the record then marked valid. A file that cannot be read leaves
// the working data as it was. Imported users are outside input: their user
// and full names are trimmed as the details dialog trims them (as bytes, so
// that nothing changes on its way through a QString), a user whose name is
// present is dropped silently, and each other one passes the office's rules
// for a new user's names and contact data (vellumcrest_user_name_rules.h, on
// the bytes the file holds) and then the details dialog's checks, a name
// that differs only in ASCII case from one in use (in the office or earlier
// in the file) counting as taken. Those that fail are left out, logged and
// named in the report with the reason. The report is given also when nothing
// was new.
//
// A security-officer flag is carried into this office only from a file whose
// signature verifies; from any other file the user is imported without it,
// and the trace log says why. A share group without a name (or with only
// white space) or whose name the office's rule for share group names refuses
// is left out, logged and named in the report by its record's position in
// the file with the reason.
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class Prompter;
class QWidget;
class WaitIndicator;
class vellumcrest_share_groups;
class vellumcrest_user;
class vellumcrest_user_info;

struct UsersExportPorts
{
    QWidget* parent = nullptr;
    Prompter* prompter = nullptr;  // required
    WaitIndicator* wait = nullptr; // required
    // Asks for a file with the title; path holds the proposed name on entry
    // (saving) and the chosen path on true. The program's file dialog unless
    // replaced.
    std::function<bool(QString& path, const QString& title, bool save)> choose_file;
    // Whether the chosen file carries a valid signature by a security
    // officer; false with the reason otherwise. Unset: no file counts as
    // signed.
    std::function<bool(const QString& path, std::string& reason)> file_signature_verifies;
};

// The ports with the program's file dialog, message boxes and wait cursor.
UsersExportPorts ProgramUsersExportPorts(QWidget* parent, Prompter& prompter);

// The proposed export file name: the office name with "/", "\" and control
// characters replaced by "_", then the suffix (" users.dat").
QString ProposedExportFileName(const QString& office_name, const QString& suffix);

void ExportUsers(const UsersExportPorts& ports, const vellumcrest_user_info& users,
                 const QString& office_name);
// users_added runs once when at least one user was added (rebuild the tree,
// enable the e-mail choices, mark the user manager modified). A user outside
// the importer's part of the office (his section, and his subsection for a
// subsection officer) is not imported: the office would refuse the request.
// A null importer imports into the whole office.
void ImportUsers(const UsersExportPorts& ports, vellumcrest_user_info& users, const QString& office_name,
                 const vellumcrest_user* importer, const std::function<void()>& users_added);

// commit_selected runs before the file is written or read (the dialog takes
// over the edits of its selected group); may be empty.
void ExportShareGroups(const UsersExportPorts& ports, const vellumcrest_share_groups& groups,
                       const QString& office_name, const std::function<void()>& commit_selected);
// groups_added runs once when at least one group was added (refill the
// groups, mark the dialog modified).
void ImportShareGroups(const UsersExportPorts& ports, vellumcrest_share_groups& groups,
                       const vellumcrest_user_info& users, std::int32_t key_expiry_months,
                       const std::function<void()>& commit_selected,
                       const std::function<void()>& groups_added);
