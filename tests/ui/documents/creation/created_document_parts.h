#pragma once
// The parts of a queued create of one new document that every way of
// creating one gives alike: metadata of the document kind that belongs to
// the entry's header, and the first version's metadata.
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/actions/action_payloads.h"

#include <gtest/gtest.h>

namespace vc::test {

// The first version's metadata of the entry, once its metadata is found to
// belong to the header given (a failure recorded where not); null where
// either is missing.
inline const VellumcrestDocumentVersionMetadata* FirstVersionOfCreated(const CreateObjectEntry& entry,
                                                                       const VellumcrestDocument* header)
{
    const auto* metadata = dynamic_cast<const VellumcrestDocumentMetadata*>(entry.metadata.get());
    EXPECT_NE(metadata, nullptr);
    if (metadata == nullptr)
        return nullptr;
    EXPECT_EQ(metadata->GetHeader(), header);
    return dynamic_cast<const VellumcrestDocumentVersionMetadata*>(entry.first_version_metadata.get());
}

} // namespace vc::test
