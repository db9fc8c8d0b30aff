#pragma once
// The options, share-group and user-manager dialogs the application shell
// opens: modal, kResultOk when the copy holds changes, kResultCancel
// otherwise, kResultKilled when the pop-up registry closed them.
#include <QString>

class COfficeOptions;
class COptions;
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
};

} // namespace vc::shell
