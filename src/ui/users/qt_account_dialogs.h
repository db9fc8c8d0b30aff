#pragma once
// The program's account dialogs: the options dialog, and the share-list
// selection and share-group confirmation dialogs, run over the security
// session; the share groups and user manager still tell the user they are
// not available and answer Cancel until their own forms are built.
#include "ui/shell/ports/sound_player.h"
#include "ui/shell/ports/unavailable_dialogs.h"

class QWidget;

namespace vc::security {
class SecuritySession;
}

namespace vc::users {

class QtAccountDialogs final : public vc::shell::UnavailableAccountDialogs
{
public:
    // The session and the player (the options' sound tests) outlive this
    // object; without a player the options' Test buttons play nothing.
    QtAccountDialogs(vc::security::SecuritySession& session, vc::shell::SoundPlayer& sounds,
                     QWidget* parent = nullptr);
    explicit QtAccountDialogs(vc::security::SecuritySession& session, QWidget* parent = nullptr);

    // The options dialog over the copies; kResultOk after OK.
    int Options(COptions& options, const COfficeOptions& policy) override;

    int ShareList(const QString& caption, const QString& prompt, vellumcrest_object_share_list& share_list,
                  vellumcrest_user_info& users, const vellumcrest_share_groups& groups,
                  const std::vector<std::string>* selectable_names, int minimum_count,
                  const QString& user_name) override;
    // A group index the record does not hold is refused with a log line.
    int ConfirmShareGroup(const vellumcrest_share_groups& groups, std::int32_t group_index,
                          vellumcrest_user_info& users, vellumcrest_object_share_list& confirmed) override;
    int ConfirmShareGroup(const vellumcrest_object_share_list& share_list, vellumcrest_user_info& users,
                          vellumcrest_object_share_list& confirmed) override;

private:
    vc::security::SecuritySession& session_;
    vc::shell::SilentSoundPlayer silent_;
    vc::shell::SoundPlayer& sounds_;
};

} // namespace vc::users
