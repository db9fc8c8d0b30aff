// The welcome message: from the current user to the current user, with the
// office's welcome text, queued once by the login-time checks. It lands in
// the inbox and the sent filter, and is selected once created.
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/documents/model/wiped_text.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/system_message_record.h"
#include "ui/security/office_options.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

bool CMsgInterface::SendWelcomeMessage()
{
    if (!IsSessionOnline())
        return false;
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || !users)
        return false;
    const std::int64_t stamp = users->get_newest_user_timestamp();
    users.reset();

    const std::string current_user = GetCurrentUserName().toStdString();
    std::vector<CreateObjectEntry> records;
    records.push_back(vc::messages::MakeSystemMessageEntry(
        {current_user}, current_user, "Welcome to Vellumcrest",
        WipedText(ports_.central.GetOfficeOptions().GetWelcomeMessageText()), stamp));
    auto action = std::make_unique<Action>();
    action->SetCreateObjects(0, kMessageKind, std::move(records), true);
    action->start_text = QStringLiteral("Creating welcome message...");
    action->completion_text = QStringLiteral("Message created");
    action->message_flag = true;
    action->login_sequence = true;
    if (!QueueSystemAction(std::move(action)))
        return false;
    ports_.central.Pump().PostPumpActions();
    return true;
}
