/*
 * Decides whether a message is unread for the current user and whether its sender still waits for
 * a receipt. Both tests exclude the user's own messages.
 */
#include "ui/messages/model/message_read_rules.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/ports/engine_port.h"

#include <memory>

bool IsMessageUnread(const VellumcrestMessage& header, const VellumcrestMessagePrivateData& private_data,
                     std::string_view current_user)
{
    return header.Sender != current_user && private_data.Unread;
}

bool IsReceiptPending(const VellumcrestMessagePrivateData& private_data, const VellumcrestMessage& header,
                      const VellumcrestMessageMetadata& metadata, std::string_view current_user,
                      vc::shell::EnginePort& engine, std::int32_t key_expiry_months)
{
    // These tests need only the objects at hand, so the engine is asked about the sender only when
    // a receipt is really open.
    if (!metadata.ReceiptRequested || private_data.ReceiptHandled || header.Sender == current_user)
        return false;
    std::unique_ptr<vellumcrest_user> sender;
    // The look-up can succeed and still leave no user, so both are tested before the sender is
    // used.
    if (!engine.get_local_user_info(header.Sender.str(), sender) || !sender)
        return false;
    return sender->is_enabled() && sender->has_valid_key(key_expiry_months);
}
