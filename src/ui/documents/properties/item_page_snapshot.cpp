/*
 * Checks that a snapshot holds both objects of the expected classes before a page uses them, and
 * links the metadata to its header. An absent part, a null pointer and an object of another class
 * all end up as a null pointer here.
 */
#include "ui/documents/properties/item_page_snapshot.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"

bool PrepareItemPageSnapshot(vellumcrest_object_info& info, const char* function)
{
    auto* metadata = info.has(vellumcrest_object_info::kMetadataObject)
                         ? dynamic_cast<VellumcrestDocumentMetadata*>(info.metadata_object.get())
                         : nullptr;
    auto* header = info.has(vellumcrest_object_info::kHeaderObject)
                       ? dynamic_cast<VellumcrestDocument*>(info.header_object.get())
                       : nullptr;
    if (metadata == nullptr || header == nullptr) {
        // When both are unusable, the line names only the metadata.
        LogMessageFormat("%s: the %s of document %llu could not be read", function,
                         metadata == nullptr ? "metadata" : "header",
                         static_cast<unsigned long long>(info.object_id));
        return false;
    }
    // A header already set is kept, even if it is another object than the snapshot's.
    if (metadata->GetHeader() == nullptr)
        metadata->SetHeader(header);
    return true;
}
