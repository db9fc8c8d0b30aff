// The preview of the selected message under the message list.
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/ports/engine_port.h"

namespace {

constexpr std::uint32_t kPreviewParts = vellumcrest_object_info::kHeaderObject |
                                        vellumcrest_object_info::kMetadataObject |
                                        vellumcrest_object_info::kVersionSummary;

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
    if (selected.size() != 1)
        return;
    const std::int64_t id = selected.front();
    if (id == 0 || id == view.ShownMessage())
        return;
    vellumcrest_object_info info;
    if (!ports_.engine.get_object_info(id, kPreviewParts, info)) {
        RemoveFromAllFilters(id);
        return;
    }
    const auto* header = dynamic_cast<const VellumcrestMessage*>(info.header_object.get());
    if (header == nullptr) {
        Log(QString::asprintf("CMsgInterface::UpdatePreview: message %lld has no readable header",
                              static_cast<long long>(id)));
        return;
    }
    const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(info.metadata_object.get());
    view.FillHeaderView({header->HasAttachments, id, QString::fromStdString(header->Sender.str()),
                         QString::fromStdString(header->GetRecipientsText()),
                         QString::fromStdString(header->Subject.str()), !info.is_unsynchronized});
    view.SetText(metadata != nullptr ? QString::fromStdString(metadata->Text.str()) : QString());
}
