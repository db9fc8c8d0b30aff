#include "ui/shell/ports/unavailable_dialogs.h"

#include "ui/shell/ports/port_results.h"

namespace vc::shell {

int ShowUnavailable(Prompter& prompter, QWidget* parent)
{
    prompter.Prompt(parent, QString::fromLatin1(kUnavailableCommandText), QStringLiteral("Vellumcrest"),
                    PromptIcon::Information, PromptButtons::Ok);
    return kResultCancel;
}

int UnavailableAccountDialogs::ShareGroups(const QString&, const vellumcrest_user_info&,
                                           vellumcrest_share_groups&, const QString&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableAccountDialogs::UserManager(const QString&, vellumcrest_user_info&, const QString&,
                                           NewUserEmailMode&, bool, const QString&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableAccountDialogs::ShareList(const QString&, const QString&, vellumcrest_object_share_list&,
                                         vellumcrest_user_info&, const vellumcrest_share_groups&,
                                         const std::vector<std::string>*, int, const QString&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableAccountDialogs::ConfirmShareGroup(const vellumcrest_share_groups&, std::int32_t,
                                                 vellumcrest_user_info&, vellumcrest_object_share_list&)
{
    return ShowUnavailable(prompter_, parent_);
}

int UnavailableAccountDialogs::ConfirmShareGroup(const vellumcrest_object_share_list&, vellumcrest_user_info&,
                                                 vellumcrest_object_share_list&)
{
    return ShowUnavailable(prompter_, parent_);
}

} // namespace vc::shell
