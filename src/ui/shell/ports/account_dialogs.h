#pragma once
// The options, share-group and user-manager dialogs the application shell
// opens: modal, kResultOk when the copy holds changes, kResultCancel
// otherwise, kResultKilled when the pop-up registry closed them. And the
// share-list dialogs the document, message, chat and policy dialogs pick
// users with: kResultOk with the result filled in.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class COfficeOptions;
class COptions;
class vellumcrest_object_share_list;
class vellumcrest_share_groups;
class vellumcrest_user_info;

namespace vc::shell {

// Which e-mail the user manager asks to send to the users it created.
enum class NewUserEmailMode : int {
    None = 0,
    WithoutPassphrases = 1,
    WithTemporaryPassphrases = 2,
};

class AccountDialogs
{
public:
    virtual ~AccountDialogs() = default;

    virtual int Options(COptions& options, const COfficeOptions& policy) = 0;
    virtual int ShareGroups(const QString& office_name, const vellumcrest_user_info& users,
                            vellumcrest_share_groups& groups, const QString& user_name) = 0;
    // Marks the users it created or changed in the snapshot (change states 2
    // and 3).
    virtual int UserManager(const QString& office_name, vellumcrest_user_info& users,
                            const QString& user_name, NewUserEmailMode& email_mode, bool reopened,
                            const QString& error_text) = 0;

    // The user picks users with permissions: the list holds the preselection
    // and, after kResultOk, the chosen users with their words. Only the
    // selectable names are offered when given (each a user of the snapshot);
    // a minimum of -1 or 0 asks for none.
    virtual int ShareList(const QString& caption, const QString& prompt,
                          vellumcrest_object_share_list& share_list, vellumcrest_user_info& users,
                          const vellumcrest_share_groups& groups,
                          const std::vector<std::string>* selectable_names, int minimum_count,
                          const QString& user_name) = 0;
    // The members of the group at the index of the record (group form), or
    // the users of a share list (list form), confirmed one by one; after
    // kResultOk confirmed holds them with their words, to be added to the
    // caller's list.
    virtual int ConfirmShareGroup(const vellumcrest_share_groups& groups, std::int32_t group_index,
                                  vellumcrest_user_info& users, vellumcrest_object_share_list& confirmed) = 0;
    virtual int ConfirmShareGroup(const vellumcrest_object_share_list& share_list,
                                  vellumcrest_user_info& users, vellumcrest_object_share_list& confirmed) = 0;
};

} // namespace vc::shell
