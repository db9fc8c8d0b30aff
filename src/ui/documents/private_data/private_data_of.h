#pragma once
// The document parts the read-mark, flag and receipt commands read from an
// object's information, with the defaults a document has before its first
// header or private data came.
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"

namespace vc::documents::private_data {

// A document without private data of this user reads as one with the defaults.
inline const VellumcrestDocumentPrivateData& PrivateDataOf(const vellumcrest_object_info& info)
{
    static const VellumcrestDocumentPrivateData kNoPrivateData;
    const auto* data = dynamic_cast<const VellumcrestDocumentPrivateData*>(info.private_data_object.get());
    return data != nullptr ? *data : kNoPrivateData;
}

// A header that did not come reads as one without notes and tasks.
inline const VellumcrestDocument& HeaderOf(const vellumcrest_object_info& info)
{
    static const VellumcrestDocument kNoHeader;
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
    return header != nullptr ? *header : kNoHeader;
}

} // namespace vc::documents::private_data
