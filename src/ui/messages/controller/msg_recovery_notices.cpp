// The messages of account recovery and password reset: the coordinator's
// request to the agents, the log to self and the notice to everyone after
// a recovery, the agents' disclosure notices, and the notice that the
// recovered user has made new keys. Each is an ordinary message from the
// current user, created by a queued type 9 action.
//
// Users the user chose just now (the target, the agents) are looked up as
// must-exist; coordinators named in stored recovery data may have left the
// office since and are skipped with a log line.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/documents/model/wiped_text.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/system_message_record.h"
#include "ui/messages/controller/system_message_rules.h"
#include "ui/security/office_options.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int32_t kRecoveryNoticeReaderPermission = 1;

constexpr char kParticipationSubject[] = "Account Recovery Participation Request";
// The first %s takes the coordinator and the second the target user; the order has to match the
// Format call that fills it.
constexpr char kParticipationText[] =
    "The following Security Officer is coordinating an account recovery and is requesting that you "
    "participate:\n\n%s\n\nAccount recovery target user:\n\n%s\n\nIf you agree to participate in the "
    "recovery "
    "of the target user's account, please use the \"Participate in Account Recovery\" command. This can be "
    "found on the \"System\\Key Recovery\" menu.\n\nPlease contact a Security Officer for more information.";

constexpr char kLogUserLine[] = "Username:               ";
constexpr char kLogPasswordLine[] = "\nPassword:               ";
// This text and the account recovery one below must keep the same placeholders, target first and
// coordinator second, because one Format call fills whichever of them password_reset selects.
constexpr char kResetNoticeText[] =
    "The following user's keys have been recovered using password reset:\n\n%s\n\nThe password reset was "
    "coordinated by the following Security Officer:\n\n%s\n\nThis user's existing keys should be considered "
    "untrusted. You will not be able to share new information with this user until the user has generated "
    "new "
    "keys. You will receive a message informing you when the user has generated new keys.\n\nPlease contact "
    "a "
    "Security Officer for more information.";
constexpr char kRecoveryNoticeText[] =
    "The following user's keys have been recovered using account recovery:\n\n%s\n\nThe account recovery was "
    "coordinated by the following Security Officer:\n\n%s\n\nThis user's existing keys should be considered "
    "untrusted. You will not be able to share new information with this user until the user has generated "
    "new "
    "keys. You will receive a message informing you when the user has generated new keys.\n\nPlease contact "
    "a "
    "Security Officer for more information.";

constexpr char kDisclosureSubject[] = "Account Recovery Participation Notification";
// Agent, coordinator, target: the withdrawal text below takes the same three names in the same
// order, since queue_notices fills both with one call.
constexpr char kDisclosedText[] =
    "The following agent has participated in an account recovery by disclosing key recovery cryptographic "
    "material:\n\n%s\n\nThe coordinating Security Officer is:\n\n%s\n\nThe target user is:\n\n%s\n\nPlease "
    "contact a Security Officer for more information.";
// A withdrawal removes the disclosure from the record the office keeps, but
// a coordinator who read it may have kept a copy, which still opens the
// target's current keys: the notice says so instead of promising a take-back.
constexpr char kWithdrawnText[] =
    "The following agent withdrew an earlier disclosure of key recovery cryptographic "
    "material:\n\n%s\n\nThe coordinating Security Officer is:\n\n%s\n\nThe target user is:\n\n%s\n\nA "
    "disclosure cannot be taken back: the Security Officer may still hold the key recovery cryptographic "
    "material already disclosed and use it in an account recovery until the target user generates new "
    "keys.\n\nPlease contact a Security Officer for more information.";

constexpr char kCompletionSubject[] = "Key Recovery Completion Notification";
constexpr char kCompletionText[] =
    "The following user has completed the key recovery process by generating new keys:\n\n%s\n\nYou may now "
    "share new information with this user.  This should not be done until this user's keys are trusted.  You "
    "can either wait until this user has performed a mutual key signing with a Security Officer or you may "
    "establish your own trust relationship through key signing.  This depends on your organization's "
    "Security "
    "Policies.\n\nPlease contact a Security Officer for more information.";

// printf with %s arguments into a std::string (texts of names, never secrets).
template <typename... Args> std::string Format(const char* format, const Args&... args)
{
    // Each argument becomes a QByteArray because a variadic call cannot take a std::string for %s.
    // The temporaries live until the end of the full expression, so their pointers stay valid
    // while asprintf reads them. The number of arguments must match the %s in the format; the
    // compiler does not check it here. A name is read up to its first zero byte.
    return QString::asprintf(format, QByteArray::fromStdString(args).constData()...).toStdString();
}

// Wraps one message record in an action that still has to be queued. Callers set message_flag or
// login_sequence on the result before they hand it over.
std::unique_ptr<Action> CreateAction(std::uint32_t owner, CreateObjectEntry entry, const QString& start,
                                     const char* completion)
{
    std::vector<CreateObjectEntry> records;
    // push_back moves the entry in; a braced initializer list would need to copy it, together with
    // the message text it holds.
    records.push_back(std::move(entry));
    auto action = std::make_unique<Action>();
    action->SetCreateObjects(owner, CMsgInterface::kMessageKind, std::move(records), true);
    action->start_text = start;
    action->completion_text = QString::fromLatin1(completion);
    return action;
}

// The names with the current user at the end unless among them already.
std::vector<std::string> WithCurrentUser(std::vector<std::string> names, const std::string& current_user)
{
    // The order of the names is kept: {ann, bob} with cat gives {ann, bob, cat}, and with bob
    // comes back unchanged. This avoids naming the current user twice in one message.
    if (std::find(names.begin(), names.end(), current_user) == names.end())
        names.push_back(current_user);
    return names;
}

} // namespace

// Sends each agent a separate message that the current user also receives. It runs in two passes
// over the agents: the first gathers the shares for a single signing dialog, the second queues the
// requests under the same owner. The pump is posted once, after the last request. True does not
// mean that every agent was written to, as unsuitable ones are passed over.
bool CMsgInterface::SendAccountRecoveryParticipationRequest(const QString& target, const QStringList& agents)
{
    if (agents.isEmpty())
        return false;
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || !users)
        return false;
    const std::int32_t key_expiry_months = ports_.central.GetOfficeOptions().GetKeyExpiryMonths();
    const std::string current_user = GetCurrentUserName().toStdString();

    vellumcrest_object_share_list combined;
    for (const QString& agent : agents) {
        const vellumcrest_user* user = users->lookup(agent.toStdString(), true);
        // Agents who cannot receive a message are left out here by the same test as in the second
        // loop, so the user is not asked to sign the keys of someone who gets no request.
        if (vc::messages::IsValidRecipient(*user, key_expiry_months))
            combined.set_share(user->get_username(), kRecoveryNoticeReaderPermission);
    }
    const std::uint32_t owner = ports_.central.Pump().NewOwnerID();
    // Signing comes before any request is queued. If it is refused, the actions of this owner are
    // removed and no agent is written to.
    if (!SignUntrustedOnDemand(*users, combined, ports_.dialog_parent, owner)) {
        ports_.central.Pump().Queue().RemoveOwnerActions(owner);
        return false;
    }

    // The text names the coordinator and the target but not the agent, so it is built once and
    // copied into each message.
    const std::string text =
        Format(kParticipationText, vc::messages::UserNamePair(*users->lookup(current_user, true)),
               vc::messages::UserNamePair(*users->lookup(target.toStdString(), true)));
    const int total = static_cast<int>(agents.size());
    for (int position = 0; position < total; ++position) {
        const vellumcrest_user* agent = users->lookup(agents[position].toStdString(), true);
        // The current user is already a recipient of every request, so an agent entry for that
        // user needs no message of its own.
        if (!vc::messages::IsValidRecipient(*agent, key_expiry_months) ||
            agent->get_username() == current_user)
            continue;
        // The numbers in the progress text follow the list as chosen, skipped agents included: of
        // three agents with the second unsuitable, the texts read "1 of 3" and "3 of 3".
        auto action = CreateAction(
            owner,
            vc::messages::MakeSystemMessageEntry({agent->get_username(), current_user}, current_user,
                                                 kParticipationSubject, WipedText(text),
                                                 users->get_newest_user_timestamp()),
            QString::asprintf("Sending request (%d of %d)...", position + 1, total), "Request sent");
        action->message_flag = position == 0;
        if (!QueueSystemAction(std::move(action)))
            return false;
    }
    ports_.central.Pump().PostPumpActions();
    return true;
}

// Queues two messages under one owner: first a log with the temporary pass phrase for the current
// user alone, then a notice without it for all valid recipients. password_reset picks the subjects
// and the notice text; the steps are the same for both kinds of recovery. Nothing is returned, so
// a caller does not learn whether the messages were queued.
void CMsgInterface::SendKeyRecoveryNotifications(bool password_reset, const QString& target,
                                                 const ObfuscatedString& temporary_passphrase)
{
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || !users)
        return;
    const std::int32_t key_expiry_months = ports_.central.GetOfficeOptions().GetKeyExpiryMonths();
    const std::string current_user = GetCurrentUserName().toStdString();
    const std::string target_pair = vc::messages::UserNamePair(*users->lookup(target.toStdString(), true));
    const std::string coordinator_pair = vc::messages::UserNamePair(*users->lookup(current_user, true));
    // Read once, so that both messages carry the same user timestamp.
    const std::int64_t stamp = users->get_newest_user_timestamp();

    // The log's text holds the pass phrase in clear: it is built in a block
    // zeroed on release, and lives on only in the message's own wiped text.
    WipedText log_text;
    {
        // The inner scope ends the life of the clear pass phrase and of the assembled log as soon
        // as log_text has its copy, before any message is built. Going through Format would
        // instead leave the pass phrase in ordinary string buffers.
        ClearString passphrase;
        temporary_passphrase.GetClearString(passphrase);
        const std::size_t user_line = std::strlen(kLogUserLine);
        const std::size_t password_line = std::strlen(kLogPasswordLine);
        // The extra byte counted here is the closing newline; the terminating zero is added at the
        // allocation. With a 10-byte name pair and an 8-byte pass phrase, length is the two labels
        // plus 19, and the block is one byte larger. Any piece added to the copy steps below must
        // be counted here too, or they write past the block.
        const std::size_t length =
            user_line + target_pair.size() + password_line + passphrase.GetLength() + 1;
        char* block =
            reinterpret_cast<char*>(ClearBuffer::AllocateBlock(static_cast<std::uint32_t>(length + 1)));
        char* at = block;
        std::memcpy(at, kLogUserLine, user_line);
        at += user_line;
        std::memcpy(at, target_pair.data(), target_pair.size());
        at += target_pair.size();
        std::memcpy(at, kLogPasswordLine, password_line);
        at += password_line;
        // memcpy must not be given a null pointer even for zero bytes, so an empty pass phrase
        // skips the copy and leaves its line blank.
        if (passphrase.GetLength() != 0)
            std::memcpy(at, passphrase.GetText(), passphrase.GetLength());
        at += passphrase.GetLength();
        *at++ = '\n';
        *at = '\0';
        ClearString log;
        // The length passed on covers the newline but not the terminating zero, so the zero does
        // not become part of the message text.
        log.Attach(block, static_cast<std::uint32_t>(length));
        log_text.assign(std::string_view(log.GetText(), log.GetLength()));
    }

    const std::string notice =
        Format(password_reset ? kResetNoticeText : kRecoveryNoticeText, target_pair, coordinator_pair);
    const std::uint32_t owner = ports_.central.Pump().NewOwnerID();
    // The log is addressed to the current user and nobody else, because its text contains the pass
    // phrase. Adding a recipient here would disclose it.
    auto log =
        CreateAction(owner,
                     vc::messages::MakeSystemMessageEntry(
                         {current_user}, current_user,
                         password_reset ? "Password Reset Log" : "Account Recovery Log", log_text, stamp),
                     QStringLiteral("Sending notification message to self..."), "Notification message sent");
    log->message_flag = true;
    if (!QueueSystemAction(std::move(log)))
        return;
    // The current user is added even when not among the valid recipients, so the sender keeps a
    // copy of what the others were told.
    auto everyone = CreateAction(
        owner,
        vc::messages::MakeSystemMessageEntry(
            WithCurrentUser(vc::messages::ValidRecipients(*users, key_expiry_months), current_user),
            current_user, password_reset ? "Password Reset Notification" : "Account Recovery Notification",
            WipedText(notice), stamp),
        QStringLiteral("Sending notification message to all users..."), "Notification message sent");
    if (!QueueSystemAction(std::move(everyone)))
        return;
    ports_.central.Pump().PostPumpActions();
}

// Compares the coordinators an agent has disclosed to now with those from before, and queues a
// notice for each difference. Every notice goes to the coordinator, the target user and the
// current user, who is the agent. False is returned for unchanged lists and missing input as well
// as for failures, so it does not by itself point to an error.
bool CMsgInterface::SendAccountRecoveryDisclosureCompleteMessage(const QStringList& coordinators_now,
                                                                 const QStringList& coordinators_before,
                                                                 const QString& target,
                                                                 std::int64_t users_stamp)
{
    if (target.isEmpty() || users_stamp == 0)
        return false;
    // Names in both lists cause no message. With {ann, bob} now and {bob, cat} before, added holds
    // ann and removed holds cat. The comparison is by exact case, so "Ann" and "ann" count as two
    // coordinators.
    QStringList added;
    QStringList removed;
    for (const QString& name : coordinators_now)
        if (!coordinators_before.contains(name, Qt::CaseSensitive))
            added.append(name);
    for (const QString& name : coordinators_before)
        if (!coordinators_now.contains(name, Qt::CaseSensitive))
            removed.append(name);
    if (added.isEmpty() && removed.isEmpty())
        return false;
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || !users)
        return false;

    const std::string current_user = GetCurrentUserName().toStdString();
    const std::string agent_pair = vc::messages::UserNamePair(*users->lookup(current_user, true));
    // This reference points into the user snapshot and is used again inside the lambda, so users
    // has to outlive both calls of it.
    const vellumcrest_user& target_user = *users->lookup(target.toStdString(), true);
    const std::string target_pair = vc::messages::UserNamePair(target_user);
    const std::uint32_t owner = ports_.central.Pump().NewOwnerID();
    const int total = static_cast<int>(added.size() + removed.size());
    int position = 0;
    // Everything is captured by reference, so position runs on from the first call to the second:
    // with two added and one removed, the withdrawal notice is number 3 of 3.
    const auto queue_notices = [&](const QStringList& coordinators, const char* text_format,
                                   bool first_shows) {
        for (const QString& name : coordinators) {
            // Counted before the lookup, so a coordinator who is skipped still uses up a number
            // and the last notice matches the total.
            ++position;
            const vellumcrest_user* coordinator = users->lookup(name.toStdString());
            if (coordinator == nullptr) {
                LogMessageFormat(
                    "CMsgInterface::SendAccountRecoveryDisclosureCompleteMessage: coordinator %s "
                    "is not a user of this office; no notice",
                    name.toStdString().c_str());
                continue;
            }
            const std::string text =
                Format(text_format, agent_pair, vc::messages::UserNamePair(*coordinator), target_pair);
            auto action = CreateAction(
                owner,
                vc::messages::MakeSystemMessageEntry(
                    {coordinator->get_username(), target_user.get_username(), current_user}, current_user,
                    kDisclosureSubject, WipedText(text), users_stamp),
                QString::asprintf("Sending disclosure notification message (%d of %d)...", position, total),
                "Notification message sent");
            action->message_flag = first_shows && &name == &coordinators.front();
            if (!QueueSystemAction(std::move(action)))
                return false;
        }
        return true;
    };
    // Disclosures are queued before withdrawals, and a failure among the first keeps the second
    // from being queued. An empty list simply succeeds, so a change in one direction needs no
    // special case.
    if (!queue_notices(added, kDisclosedText, true) || !queue_notices(removed, kWithdrawnText, false))
        return false;
    ports_.central.Pump().PostPumpActions();
    return true;
}

// Tells all valid recipients that the current user, who is here the recovered user and not the
// coordinator, has made new keys. It belongs after the key generation, since the text states that
// as done.
void CMsgInterface::SendKeyRecoveryCompletionMessage()
{
    // The snapshot supplies the name pair, the recipients and the timestamp alike, so the message
    // rests on one state of the user list.
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || !users)
        return;
    const std::int32_t key_expiry_months = ports_.central.GetOfficeOptions().GetKeyExpiryMonths();
    const std::string current_user = GetCurrentUserName().toStdString();
    const std::string text =
        Format(kCompletionText, vc::messages::UserNamePair(*users->lookup(current_user, true)));
    const std::uint32_t owner = ports_.central.Pump().NewOwnerID();
    auto action = CreateAction(
        owner,
        vc::messages::MakeSystemMessageEntry(
            WithCurrentUser(vc::messages::ValidRecipients(*users, key_expiry_months), current_user),
            current_user, kCompletionSubject, WipedText(text), users->get_newest_user_timestamp()),
        QStringLiteral("Sending request..."), "Request sent");
    action->message_flag = true;
    action->login_sequence = true;
    // The pump is posted only if the action was taken into the queue; otherwise the method ends
    // without telling its caller.
    if (!QueueSystemAction(std::move(action)))
        return;
    ports_.central.Pump().PostPumpActions();
}
