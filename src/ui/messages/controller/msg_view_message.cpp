// Opening a message in a view window: the questions before (a sender still
// uploading, content not yet here), the window, and the read mark and read
// receipt it sets off when the session is online.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

namespace {

constexpr std::uint32_t kViewMessageParts =
    kVouchedHeaderParts | vellumcrest_object_info::kMetadataObject | vellumcrest_object_info::kVersionSummary;
// Pins the combined value, so that a change to any of the flags stops the build here instead of
// silently altering what is requested.
static_assert(kViewMessageParts == 0x4301);

const QString kViewUploadingQuestion =
    QStringLiteral("The sender of this message has not yet finished uploading the attachmented file(s).\n\n"
                   "Do you wish to view the message without access to the attachments?");
const QString kViewDownloadQuestion = QStringLiteral(
    "This message must be downloaded before it can be viewed.\nDo you wish to begin downloading now?");
const QString kViewOfflineQuestion = QStringLiteral(
    "The attachments for this message cannot be downloaded because you are currently offline.\n\n"
    "Do you wish to view the message without access to the attachments?");
const QString kViewLoadFailedText = QStringLiteral("Error: unable to create message frame window.");

} // namespace

// Asks what has to be asked, builds the window and registers it, then handles the read mark and
// receipt before showing it. True from the last line means that work was queued and the pump
// started; a window that opened with nothing to queue gives false.
bool CMsgInterface::ViewMessage(std::int64_t id)
{
    if (state_ == nullptr)
        return false;
    vellumcrest_object_info object;
    {
        const WaitCursor wait(ports_.waits);
        if (!ports_.engine.get_object_info(id, kViewMessageParts, object)) {
            // A message the engine cannot deliver is dropped from the filters, here without
            // telling the user.
            RemoveFromAllFilters(id);
            return false;
        }
    }
    const VellumcrestMessage* header = VouchedMessageHeader(object, "CMsgInterface::ViewMessage");
    const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(object.metadata_object.get());
    if (header == nullptr || metadata == nullptr) {
        LogMessageFormat("CMsgInterface::ViewMessage: message %lld has no readable header or text",
                         static_cast<long long>(id));
        return false;
    }
    // Tested first, so a message that is both incomplete and not yet downloaded gets only the
    // uploading question, and a Yes goes straight on to the window.
    if (object.has_incomplete_version) {
        if (!AskYes(kViewUploadingQuestion, PromptIcon::Question))
            return false;
    } else if (object.is_unsynchronized) {
        if (IsSessionOnline()) {
            if (!AskYes(kViewDownloadQuestion, PromptIcon::Question))
                return false;
            // No window opens in this call: the result is that of the download request.
            return DownloadMessages({id}, false);
        }
        // With a session neither online nor offline the first test already refuses, and no
        // question is shown.
        if (!IsSessionOffline() || !AskYes(kViewOfflineQuestion, PromptIcon::Question))
            return false;
    }

    if (!compose_factory_) {
        LogMessage("CMsgInterface::ViewMessage: no message window in this program");
        return false;
    }
    auto info = std::make_unique<MsgFrameInfo>();
    // This number later finds the window again through FindComposeFrame.
    info->FrameNumber = state_->TakeNextFrameNumber();
    info->Kind = ComposeMsgInfo::kView;
    info->Controller = this;
    // Users and share groups are both required; if either cannot be read, the method returns
    // before a window exists.
    if (!ports_.engine.get_local_users_info(info->Users) || info->Users == nullptr ||
        !ports_.engine.get_local_share_groups(info->ShareGroups))
        return false;
    info->Recipients = header->Recipients;
    info->Subject = header->Subject;
    info->ViewedMessageSender = header->Sender;
    info->Text = metadata->Text;
    info->ViewedMessageId = id;
    info->ViewedMessageCreationTime = object.create_time;
    info->Spelling = &ports_.central.GetSpellChecker();

    // The factory takes over info, which must not be used after this line.
    std::unique_ptr<MsgComposeFrame> window = compose_factory_(std::move(info));
    // Until loading has succeeded the unique_ptr still owns the window, so a failed load destroys
    // it on return.
    if (window == nullptr || !window->MyLoadFrame()) {
        LogMessage("CMsgInterface::ViewMessage = LoadFrame failed");
        ports_.prompter.Prompt(ports_.dialog_parent, kViewLoadFailedText, QStringLiteral("Vellumcrest"),
                               PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    // From here the window owns itself; DestroyFrame ends it.
    MsgComposeFrame* const shown = window.release();
    // Read now, because the pointer may no longer be valid once the receipt question has been
    // answered; the number can still be looked up then.
    const std::int32_t frame_number = shown->GetFrameNumber();
    // Registered before the question opens, so that a session stopping meanwhile finds this window
    // among its frames and closes it.
    state_->AddFrame(shown);
    bool queued = false;
    if (IsSessionOnline()) {
        const std::uint32_t owner_id = ports_.central.Pump().NewOwnerID();
        queued = MarkMessageAsRead(id, owner_id);
        // Called before the || is evaluated, so the receipt is handled whether or not the read
        // mark queued something: true from the first and false from the second still leaves queued
        // true.
        queued = AskAndSendReceipt(id, true, owner_id) || queued;
    }
    // The session may have ended, and closed the window, while the receipt
    // question was open.
    if (MsgComposeFrame* still_open = FindComposeFrame(frame_number); still_open != nullptr)
        still_open->ShowFirstTime();
    if (!queued)
        return false;
    // Both actions were queued under one owner, so a single start of the pump after the window is
    // shown serves them together.
    ports_.central.Pump().PostPumpActions();
    return true;
}
