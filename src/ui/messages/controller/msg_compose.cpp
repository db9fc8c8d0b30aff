// Composing and sending: opening compose windows, queuing the actions of a
// message that passed the window's checks, and the answers and
// notifications about message objects.
//
// The actions of one message (its key signatures, its creation, the mark of
// the message it answers) share one owner id and carry the window's frame
// number, so that whichever of them fails, the central interface drops the
// rest and hands the failure here: the window then returns to editing with
// the user's text instead of staying in its sending state.
//
// While the office works on a sent message the user-interface thread has
// nothing to do: the next compose window is built then, hidden and blank,
// so that New only fills and shows it.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/controller/message_creation_entry.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

#include <QApplication>
#include <QThread>

namespace {

constexpr const char* kMsgFrameSend = "CMsgInterface::MsgFrameSend";
constexpr std::int32_t kSetKeySignatures = 5;
// The change code the engine reports for every modification of a message.
constexpr std::uint32_t kMessageChangeCode = 32;

const QString kLoadFailedText =
    QStringLiteral("Error: unable to create message frame window.\n\nThis may be due to resource exhaustion. "
                   "Please close some applications and try again.");

} // namespace

MsgComposeFrame* CMsgInterface::FindComposeFrame(std::int32_t frame_number) const
{
    return state_ != nullptr ? dynamic_cast<MsgComposeFrame*>(state_->FindFrame(frame_number)) : nullptr;
}

bool CMsgInterface::CreateNewMessage(const ComposeMsgInfo& content)
{
    if (state_ == nullptr)
        return false;
    if (!compose_factory_) {
        LogMessage("CMsgInterface::CreateNewMessage: no compose window in this program");
        return false;
    }
    auto info = std::make_unique<MsgFrameInfo>();
    info->FrameNumber = state_->TakeNextFrameNumber();
    info->Kind = content.Kind;
    info->Controller = this;
    // Without a session there is no snapshot: nothing opens, nothing is said.
    if (!ports_.engine.get_local_users_info(info->Users) || info->Users == nullptr ||
        !ports_.engine.get_local_share_groups(info->ShareGroups))
        return false;
    info->SourceMessageId = content.SourceMessageId;
    info->Recipients = content.Recipients;
    info->Subject = content.Subject;
    info->Text = content.Text;
    info->ReceiptRequested = content.ReceiptRequested;
    info->ReferenceChain = content.ReferenceChain;
    info->Spelling = &ports_.central.GetSpellChecker();

    // The spare composes: a record of another kind (a stored one may be
    // anything) gets a window of its own.
    std::unique_ptr<MsgComposeFrame> window =
        info->Kind != ComposeMsgInfo::kView ? spare_compose_.Take() : nullptr;
    if (window != nullptr)
        window->AdoptRecord(std::move(info));
    else
        window = compose_factory_(std::move(info));
    if (window == nullptr || !window->MyLoadFrame()) {
        LogMessage("CMsgInterface::CreateNewMessage = LoadFrame failed");
        ports_.prompter.Prompt(ports_.dialog_parent, kLoadFailedText, QStringLiteral("Vellumcrest"),
                               PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    // From here the window owns itself; DestroyFrame ends it.
    MsgComposeFrame* const shown = window.release();
    state_->AddFrame(shown);
    shown->ShowFirstTime();
    return true;
}

void CMsgInterface::SetComposeFrameFactory(ComposeFrameFactory factory)
{
    spare_compose_.Drop();
    compose_factory_ = std::move(factory);
}

std::unique_ptr<MsgComposeFrame> CMsgInterface::MakeSpareComposeFrame() const
{
    if (state_ == nullptr || !compose_factory_ || QThread::currentThread()->loopLevel() > 1 ||
        QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr)
        return nullptr;
    const vc::shell::ActionQueue& queue = ports_.central.Pump().Queue();
    if (queue.CurrentAction() == nullptr && !queue.IsEmpty())
        return nullptr;
    // A blank record: the window holds nothing of a message or a user until
    // New gives it one.
    auto blank = std::make_unique<MsgFrameInfo>();
    blank->Kind = ComposeMsgInfo::kNew;
    std::unique_ptr<MsgComposeFrame> window = compose_factory_(std::move(blank));
    if (window == nullptr || !window->BuildPanes())
        return nullptr;
    return window;
}

bool CMsgInterface::NewMessageTo(const std::vector<std::string>& recipients)
{
    ComposeMsgInfo content;
    content.Set(ComposeMsgInfo::kNew, {}, 0, false, recipients, {}, {});
    return CreateNewMessage(content);
}

void CMsgInterface::MsgFrameSend(std::int32_t frame_number)
{
    auto* const window = dynamic_cast<MsgComposeFrame*>(GetStateObject().GetFrameWnd(frame_number, false));
    if (window == nullptr)
        FatalErrorWithText(__FILE__, kMsgFrameSend, __LINE__, "not a compose frame");
    MsgFrameInfo& info = window->FrameInfo();
    if (!info.Sent)
        FatalError(__FILE__, kMsgFrameSend, __LINE__);
    window->SetSending(true);

    vc::shell::ActionPump& pump = ports_.central.Pump();
    const std::uint32_t owner_id = pump.NewOwnerID();
    if (!info.KeySignings.empty()) {
        auto signatures = std::make_unique<Action>();
        signatures->type = kSetKeySignatures;
        signatures->owner_id = owner_id;
        // Marked as the window's, so that its failure returns the window.
        signatures->object_kind = kMessageKind;
        signatures->area_value = frame_number;
        signatures->key_signatures = std::move(info.KeySignings);
        info.KeySignings.clear();
        signatures->start_text = QStringLiteral("Updating key signatures...");
        signatures->completion_text = QStringLiteral("Key signatures updated");
        pump.EnqueueAction(std::move(signatures), true);
    }

    const std::string sender = GetCurrentUserName().toStdString();
    auto header = std::make_unique<VellumcrestMessage>();
    header->Subject = info.Subject;
    header->Sender = sender;
    header->Recipients = info.Recipients;
    AssignWiped(header->ReferenceChain, info.ReferenceChain);
    header->HasAttachments = false;
    auto metadata = std::make_unique<VellumcrestMessageMetadata>();
    metadata->Text = info.Text;
    metadata->ReceiptRequested = info.ReceiptRequested;
    const QString recipients_text = QString::fromStdString(header->GetRecipientsText());

    std::vector<CreateObjectEntry> entries;
    entries.push_back(vc::messages::MakeMessageCreationEntry(PlainTexts(info.Recipients), sender,
                                                             std::move(header), std::move(metadata),
                                                             info.Users->get_newest_user_timestamp()));
    auto create = std::make_unique<Action>();
    create->SetCreateObjects(owner_id, kMessageKind, std::move(entries), false);
    create->area_value = frame_number;
    create->start_text = QStringLiteral("Sending message to %1...").arg(recipients_text);
    create->completion_text = QStringLiteral("Message sent");
    pump.EnqueueAction(std::move(create), true);

    if (info.Kind == ComposeMsgInfo::kReply || info.Kind == ComposeMsgInfo::kForward)
        QueueSourceMark(info, owner_id);
    pump.PostPumpActions();
    spare_compose_.MakeSoon();
}

void CMsgInterface::QueueSourceMark(const MsgFrameInfo& info, std::uint32_t owner_id)
{
    if (info.SourceMessageId == 0)
        FatalErrorWithText(__FILE__, kMsgFrameSend, __LINE__, "a reply or forward without its source");
    const bool reply = info.Kind == ComposeMsgInfo::kReply;
    vellumcrest_object_info source;
    {
        const WaitCursor wait(ports_.waits);
        if (!ports_.engine.get_object_info(info.SourceMessageId, vellumcrest_object_info::kPrivateData,
                                           source)) {
            RemoveFromAllFilters(info.SourceMessageId);
            return;
        }
    }
    const auto* const data =
        dynamic_cast<const VellumcrestMessagePrivateData*>(source.private_data_object.get());
    if (data != nullptr && (reply ? data->Replied : data->Forwarded))
        return;
    auto change = std::make_unique<VellumcrestMessagePrivateDataChanges>();
    if (reply) {
        change->Replied = true;
        change->ChangeMask = VellumcrestMessagePrivateDataChanges::kReplied;
    } else {
        change->Forwarded = true;
        change->ChangeMask = VellumcrestMessagePrivateDataChanges::kForwarded;
    }
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    changes.push_back(std::move(change));
    auto mark = std::make_unique<Action>();
    mark->SetPrivateData(owner_id, kMessageKind, {info.SourceMessageId}, std::move(changes));
    mark->area_value = info.FrameNumber;
    ports_.central.Pump().EnqueueAction(std::move(mark), true);
}

bool CMsgInterface::OnCreateMessageSucceeded(Action& action)
{
    if (MsgComposeFrame* const window = FindComposeFrame(action.area_value))
        window->DestroyFrame();
    UpdateMessages(action.object_ids, action.message_flag);
    if (action.message_flag && action.object_ids.size() == 1)
        View().SelectOnlyRow(action.object_ids.front());
    return false;
}

void CMsgInterface::OnCreateMessageFailed(Action& action)
{
    MsgComposeFrame* const window = FindComposeFrame(action.area_value);
    if (window == nullptr)
        return;
    LogMessageFormat("CMsgInterface::OnCreateMessageFailed: message window %d returns to editing",
                     static_cast<int>(action.area_value));
    window->FrameInfo().Sent = false;
    window->SetSending(false);
}

void CMsgInterface::ServerNotificationObjectCreated(const Ids& ids, const QString& /*creator*/)
{
    UpdateMessages(ids, false);
}

void CMsgInterface::ServerNotificationObjectModified(std::int64_t id, std::uint32_t change_code)
{
    // The code comes from the server's audit records: any code updates the
    // message, an unexpected one is only noted.
    if (change_code != kMessageChangeCode)
        LogMessageFormat("CMsgInterface::ServerNotificationObjectModified: message %lld changed with code %u",
                         static_cast<long long>(id), static_cast<unsigned>(change_code));
    UpdateMessages({id}, false);
}

void CMsgInterface::ForgetFrame(std::int32_t frame_number)
{
    if (FindComposeFrame(frame_number) != nullptr)
        state_->GetFrameWnd(frame_number, true);
}
