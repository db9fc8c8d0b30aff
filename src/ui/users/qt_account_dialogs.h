#pragma once
// The program's account dialogs: the options, the user manager, the share
// groups and the share-list selection and share-group confirmation dialogs
// run over the security session.
#include "ui/shell/ports/account_dialogs.h"
#include "ui/shell/ports/sound_player.h"

class QWidget;

namespace vc::security {
class SecuritySession;
}

namespace vc::users {

class QtAccountDialogs final : public vc::shell::AccountDialogs
{
public:
    // The session and the player (the options' sound tests) outlive this
    // object; without a player the options' Test buttons play nothing.
    QtAccountDialogs(vc::security::SecuritySession& session, vc::shell::SoundPlayer& sounds,
                     QWidget* parent = nullptr);
    explicit QtAccountDialogs(vc::security::SecuritySession& session, QWidget* parent = nullptr);

    // The options dialog over the copies; kResultOk after OK.
    int Options(COptions& options, const COfficeOptions& policy) override;

    int ShareGroups(const QString& office_name, const vellumcrest_user_info& users,
                    vellumcrest_share_groups& groups, const QString& user_name) override;
    int ShareList(const QString& caption, const QString& prompt, vellumcrest_object_share_list& share_list,
                  vellumcrest_user_info& users, const vellumcrest_share_groups& groups,
                  const std::vector<std::string>* selectable_names, int minimum_count,
                  const QString& user_name) override;
    // A group index the record does not hold is refused with a log line.
    int ConfirmShareGroup(const vellumcrest_share_groups& groups, std::int32_t group_index,
                          vellumcrest_user_info& users, vellumcrest_object_share_list& confirmed) override;
    int ConfirmShareGroup(const vellumcrest_object_share_list& share_list, vellumcrest_user_info& users,
                          vellumcrest_object_share_list& confirmed) override;
    // The e-mail mode changes only on OK.
    int UserManager(const QString& office_name, vellumcrest_user_info& users, const QString& user_name,
                    vc::shell::NewUserEmailMode& email_mode, bool reopened,
                    const QString& error_text) override;

private:
    QWidget* parent() const { return parent_; }

    vc::security::SecuritySession& session_;
    QWidget* parent_;
    vc::shell::SilentSoundPlayer silent_;
    vc::shell::SoundPlayer& sounds_;
};

} // namespace vc::users
