// Read receipts: the question when the user views a message whose sender
// asked for one, the receipt messages (also those of the documents area),
// and the key signing asked for before a message goes to an untrusted user.
//
// Names from stored data (the sender of a viewed message, the authors of
// document versions) may be missing from the user snapshot when the sender
// has left the office since: such a receipt is skipped with a log line.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/system_message_record.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/messages/model/message_read_rules.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/security/office_options.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"

namespace {

constexpr std::int32_t kReceiptSetKeySignatures = 5;
constexpr std::int32_t kUntrusted = 1;
constexpr std::int32_t kReaderPermission = 1;
// IsReceiptPending weighs the header, the metadata and the private data together, so all three are
// loaded at once.
constexpr std::uint32_t kReceiptParts =
    kVouchedHeaderParts | vellumcrest_object_info::kMetadataObject | vellumcrest_object_info::kPrivateData;
constexpr char kReceiptsCaption[] = "Vellumcrest";
constexpr char kReceiptQuestion[] =
    "A receipt has been requested by the sender of this message.\n\nDo you wish to send a receipt?";
// Filled in one pass with QString::arg, never printf: a subject is another
// user's bytes, a zero among them included, and must arrive whole.
constexpr char kReceiptSubject[] = "Message Receipt: %1";
constexpr char kReceiptText[] =
    "This receipt notification has been automatically generated.\n\nThis message "
    "confirms that %1 has viewed the message with the following subject:\n\n%2\n\n"
    "This event occured: %3.\n";
constexpr char kNoKeysOne[] =
    "The recipient of this receipt does not have sufficient keys. The receipt cannot be sent at this time.";
constexpr char kNoKeysSeveral[] = "One or more of the recipients of these receipts does not have sufficient "
                                  "keys. The receipts cannot be sent at this time.";
constexpr char kDisabledOne[] =
    "The recipient of this receipt is disabled. The receipt cannot be sent at this time.";
constexpr char kDisabledSeveral[] = "One or more of the recipients of these receipts are disabled. The "
                                    "receipts cannot be sent at this time.";

} // namespace

// The result tells whether the action was taken into the queue, not whether it has run. Callers
// post the pump themselves once the last action of their group is in.
bool CMsgInterface::QueueSystemAction(std::unique_ptr<Action> action)
{
    return ports_.central.Pump().EnqueueAction(std::move(action), true);
}

// True means the caller may go on to queue its message, either because the share list is not
// untrusted or because the user went through the signing dialog. False means nothing may be sent;
// clearing what is queued under the owner is left to the caller.
bool CMsgInterface::SignUntrustedOnDemand(const vellumcrest_user_info& users,
                                          vellumcrest_object_share_list& share_list, QWidget* parent,
                                          std::uint32_t owner_id)
{
    if (users.get_share_list_trust_level(share_list) != kUntrusted)
        return true;
    if (ports_.system.security == nullptr) {
        LogMessage("CMsgInterface: no key signing for untrusted recipients; nothing is sent");
        return false;
    }
    vc::shell::KeySignatures signatures;
    // The recipients are fixed: none may be removed here.
    const int result =
        ports_.system.security->KeySigningOnDemand(users, share_list, false, signatures, parent);
    if (result != vc::shell::kResultOk)
        return false;
    // An Ok without signatures still lets the message go. Signatures that were made are queued
    // under the caller's owner, ahead of the message the caller adds next, so that both can be
    // withdrawn together.
    if (!signatures.empty()) {
        auto action = std::make_unique<Action>();
        action->type = kReceiptSetKeySignatures;
        action->owner_id = owner_id;
        action->start_text = QStringLiteral("Updating key signatures...");
        action->completion_text = QStringLiteral("Key signatures updated");
        action->key_signatures = std::move(signatures);
        if (!QueueSystemAction(std::move(action)))
            return false;
    }
    return true;
}

// The three lists run in parallel: entry i of each makes one receipt. All receipts go into one
// action, and a recipient without a valid key or with a disabled account holds back the whole
// batch. True means queued, not delivered. An owner_id of 0 asks for a fresh owner and an
// immediate post; with any other value the caller posts the pump.
bool CMsgInterface::SendReceipt(const QStringList& recipients, const QStringList& subjects,
                                const QStringList& texts, QWidget* parent, std::uint32_t owner_id)
{
    // The loop below indexes subjects and texts by the position in recipients, so a shorter list
    // would be read past its end.
    if (recipients.size() != subjects.size() || recipients.size() != texts.size())
        VC_FATAL("CMsgInterface::SendReceipt");
    if (!IsSessionOnline())
        return false;
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || !users)
        return false;

    const std::int32_t key_expiry_months = ports_.central.GetOfficeOptions().GetKeyExpiryMonths();
    const std::string current_user = GetCurrentUserName().toStdString();
    std::vector<CreateObjectEntry> records;
    vellumcrest_object_share_list combined;
    // These flags gather over all recipients, so the user gets one warning after the loop and not
    // one for each name.
    bool lacks_keys = false;
    bool disabled = false;
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        const std::string name = recipients[i].toStdString();
        const vellumcrest_user* user = users->lookup(name);
        if (user == nullptr) {
            LogMessageFormat("CMsgInterface::SendReceipt: %s is not a user of this office; no receipt",
                             name.c_str());
            continue;
        }
        if (!user->has_valid_key(key_expiry_months))
            lacks_keys = true;
        if (!user->is_enabled())
            disabled = true;
        // Each receipt is a record of its own with a single recipient, so one recipient does not
        // see the subject or text meant for another.
        records.push_back(vc::messages::MakeSystemMessageEntry(
            {name}, current_user, subjects[i].toStdString(), WipedText(texts[i].toStdString()),
            users->get_newest_user_timestamp()));
        // The shares of all receipts are merged so that the trust check and the signing dialog
        // come up once for the batch.
        combined.set_share(name, kReaderPermission);
    }
    // With every name skipped there is nothing to send. The false result also keeps
    // AskAndSendReceipt from marking the receipt as handled.
    if (records.empty())
        return false;

    // Missing keys take precedence over a disabled account when both occur. The plural follows the
    // number of recipients asked for: two names, one of them without a key, give the "one or more"
    // wording.
    const bool several = recipients.size() > 1;
    const char* refusal = nullptr;
    if (lacks_keys)
        refusal = several ? kNoKeysSeveral : kNoKeysOne;
    else if (disabled)
        refusal = several ? kDisabledSeveral : kDisabledOne;
    if (refusal != nullptr) {
        ports_.prompter.Prompt(parent, QString::fromLatin1(refusal), QString::fromLatin1(kReceiptsCaption),
                               PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }

    // Signatures and receipts share this owner, which is what lets a refused signing withdraw them
    // by one number.
    const bool own_owner = owner_id == 0;
    const std::uint32_t owner = own_owner ? ports_.central.Pump().NewOwnerID() : owner_id;
    if (!SignUntrustedOnDemand(*users, combined, parent, owner)) {
        ports_.central.Pump().Queue().RemoveOwnerActions(owner);
        return false;
    }

    // The count is taken before the records are moved into the action, since the vector must not
    // be relied on for its size afterwards. It leaves out skipped names: three recipients with one
    // unknown read "Sending 2 receipts...".
    const int count = static_cast<int>(records.size());
    const char* plural = count > 1 ? "s" : "";
    auto action = std::make_unique<Action>();
    action->SetCreateObjects(owner, kMessageKind, std::move(records), true);
    action->start_text = QString::asprintf("Sending %d receipt%s...", count, plural);
    action->completion_text = QString::asprintf("Receipt%s sent", plural);
    if (!QueueSystemAction(std::move(action)))
        return false;
    if (own_owner)
        ports_.central.Pump().PostPumpActions();
    return true;
}

bool CMsgInterface::SendReceipt(const QString& recipient, const QString& subject, const QString& text,
                                QWidget* parent, std::uint32_t owner_id)
{
    return SendReceipt(QStringList{recipient}, QStringList{subject}, QStringList{text}, parent, owner_id);
}

// Checks whether a receipt is still due, asks the user if told to, then queues two things under
// one owner: the receipt itself and the private data change that marks it handled. With ask false
// the receipt goes without the question. False covers not due, declined and failed alike.
bool CMsgInterface::AskAndSendReceipt(std::int64_t id, bool ask, std::uint32_t owner_id)
{
    vellumcrest_object_info info;
    if (!ports_.engine.get_object_info(id, kReceiptParts, info)) {
        RemoveFromAllFilters(id);
        return false;
    }
    const VellumcrestMessage* header = VouchedMessageHeader(info, "CMsgInterface::AskAndSendReceipt");
    // Both pointers refer to objects held by info, which therefore has to stay alive until the
    // last use of them.
    const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(info.metadata_object.get());
    const auto* private_data =
        dynamic_cast<const VellumcrestMessagePrivateData*>(info.private_data_object.get());
    if (header == nullptr || metadata == nullptr || private_data == nullptr)
        return false;
    const QString user = GetCurrentUserName();
    if (!IsReceiptPending(*private_data, *header, *metadata, user.toStdString(), ports_.engine,
                          ports_.central.GetOfficeOptions().GetKeyExpiryMonths())) {
        // Once the receipt is no longer pending, the entry has done its work and is dropped, so
        // the set does not keep ids that the stored data already answers for.
        receipts_on_their_way_.erase(id);
        return false;
    }
    // Until the queued change is carried out the stored private data still says pending. Without
    // this check, viewing the message again in that time would ask and send twice.
    if (receipts_on_their_way_.contains(id))
        return false;
    // A "No" is not recorded, so a later viewing may ask again.
    if (ask && ports_.prompter.Prompt(ports_.dialog_parent, QString::fromLatin1(kReceiptQuestion),
                                      QString::fromLatin1(kReceiptsCaption), PromptIcon::Question,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;

    const QString subject = QString::fromStdString(header->Subject.str());
    const QString now = QString::fromStdString(LongDateTimeFormat(ports_.clock.Now()));
    const QString receipt_subject = QString::fromLatin1(kReceiptSubject).arg(subject);
    // One arg call with three values replaces in a single pass: a subject containing "%3" stays as
    // it is and does not turn into the time.
    const QString receipt_text = QString::fromLatin1(kReceiptText).arg(user, subject, now);

    const bool own_owner = owner_id == 0;
    // The owner is settled before SendReceipt is called, so that call gets a non-zero one and does
    // not post the pump. Otherwise the receipt could start before its handled mark is queued.
    const std::uint32_t owner = own_owner ? ports_.central.Pump().NewOwnerID() : owner_id;
    if (!SendReceipt(QString::fromStdString(header->Sender.str()), receipt_subject, receipt_text,
                     ports_.dialog_parent, owner))
        return false;

    auto change = std::make_unique<VellumcrestMessagePrivateDataChanges>();
    // The mask names the one field being changed; the value itself is set separately on the next
    // line.
    change->ChangeMask = VellumcrestMessagePrivateDataChanges::kReceiptHandled;
    change->ReceiptHandled = true;
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    changes.push_back(std::move(change));
    auto action = std::make_unique<Action>();
    action->SetPrivateData(owner, kMessageKind, {id}, std::move(changes));
    action->start_text = QStringLiteral("Updating receipt info...");
    action->completion_text = QStringLiteral("Receipt info update complete");
    if (!QueueSystemAction(std::move(action))) {
        // The receipt without its handled mark would be asked for again.
        ports_.central.Pump().Queue().RemoveOwnerActions(owner);
        return false;
    }
    // Entered only after both actions are queued, so a failed attempt does not block the next one.
    receipts_on_their_way_.insert(id);
    if (own_owner)
        ports_.central.Pump().PostPumpActions();
    return true;
}
