// The preview of the selected message under the message list; showing a
// message there counts as viewing it.
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/engine_port.h"

namespace {

// The metadata object carries the body text. The private data that a receipt needs is left out,
// because AskAndSendReceipt loads the message again with its own set of parts.
constexpr std::uint32_t kPreviewParts =
    kVouchedHeaderParts | vellumcrest_object_info::kMetadataObject | vellumcrest_object_info::kVersionSummary;

} // namespace

void CMsgInterface::UpdatePreview()
{
    UpdateStatusText();
    MessagePaneView& view = View();
    Ids selected;
    view.GetSelectedObjectIDs(selected);
    if (selected.empty()) {
        view.ClearHeaderView();
        view.ClearTextView();
        return;
    }
    // With several messages selected the pane keeps what it showed; clearing is left to the empty
    // selection above.
    if (selected.size() != 1)
        return;
    const std::int64_t id = selected.front();
    // Selecting the shown message again stops here, so it is not marked read or asked about a
    // receipt a second time.
    if (id == 0 || id == view.ShownMessage())
        return;
    vellumcrest_object_info info;
    if (!ports_.engine.get_object_info(id, kPreviewParts, info)) {
        RemoveFromAllFilters(id);
        return;
    }
    const VellumcrestMessage* header = VouchedMessageHeader(info, "CMsgInterface::UpdatePreview");
    if (header == nullptr) {
        Log(QString::asprintf("CMsgInterface::UpdatePreview: message %lld has no readable header",
                              static_cast<long long>(id)));
        return;
    }
    const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(info.metadata_object.get());
    view.FillHeaderView({header->HasAttachments, id, QString::fromStdString(header->Sender.str()),
                         QString::fromStdString(header->GetRecipientsText()),
                         QString::fromStdString(header->Subject.str()), !info.is_unsynchronized});
    // A metadata object that is missing or of another type gives an empty text, which replaces the
    // body of the message shown before.
    view.SetText(metadata != nullptr ? QString::fromStdString(metadata->Text.str()) : QString());

    // Shown in the preview counts as viewed: the read mark (by the user's
    // option) and the receipt question, both under one owner.
    if (!IsSessionOnline())
        return;
    const std::uint32_t owner = ports_.central.Pump().NewOwnerID();
    bool queued = false;
    if (ports_.central.GetUserOptions().Items().mark_read_in_preview)
        queued = MarkMessageAsRead(id, owner);
    // The call stands left of the || so that it runs even when the read mark is already queued;
    // the other way round, short-circuiting would drop the receipt question. Given an owner,
    // AskAndSendReceipt leaves the posting to its caller, hence the single post below.
    queued = AskAndSendReceipt(id, true, owner) || queued;
    if (queued)
        ports_.central.Pump().PostPumpActions();
}
