// Small questions about documents that the commands and dialogs share:
// viewing copies, a document's name, the status texts met.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/filter_tree/folder_name_order.h"

bool CDocInterface::IsOpenForViewing(std::int64_t id) const
{
    std::uint32_t version = 0;
    bool locked = false;
    std::string file_name;
    return GetStateObject().GetWorkInfo(id, version, locked, file_name) && !locked;
}

QString CDocInterface::GetHeaderName(std::int64_t id)
{
    vellumcrest_object_info info;
    if (!FetchObjectInfo(info, false, id, vellumcrest_object_info::kHeaderObject))
        return {};
    // The header is another user's: one that did not decrypt, or of another
    // class, names nothing.
    const auto* document = info.has(vellumcrest_object_info::kHeaderObject)
                               ? dynamic_cast<const VellumcrestDocument*>(info.get_header_object())
                               : nullptr;
    if (document == nullptr) {
        LogMessageFormat("CDocInterface::GetHeaderName: no readable document header for %lld",
                         static_cast<long long>(id));
        return {};
    }
    return QString::fromStdString(document->GetDocumentName());
}

void CDocInterface::AddStatusString(const QString& status)
{
    if (status.isEmpty())
        return;
    for (const QString& known : status_texts_)
        if (CompareFolderNames(known, status) == 0)
            return;
    status_texts_.append(status);
}
