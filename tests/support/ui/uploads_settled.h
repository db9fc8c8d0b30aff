#pragma once
// Whether the program holds nothing back after its documents' uploads: none
// of the user's documents is locked here, no upload is on record, and the
// secure-delete queue has wiped what the uploads left. A first login's
// welcome document is uploaded and its work file wiped this way; a
// disconnect before then would ask about the lock or show the wipe's flush
// dialog.
#include "app/main_frame_wiring.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "ui/documents/controller/doc_interface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vc::test {

inline bool UploadsSettled(app::MainFrameWiring& wiring, bool some_document)
{
    vellumcrest_client& client = wiring.Client();
    std::vector<std::int64_t> ids;
    if (!client.get_object_ids(1, ids) || (some_document && ids.empty()))
        return false;
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        if (!client.get_object_info(id, vellumcrest_object_info::kLock, info) || info.is_locked_locally)
            return false;
    }
    std::vector<std::int64_t> uploads;
    std::vector<std::string> sources;
    wiring.DocInterface().GetStateObject().GetUploads(uploads, sources);
    return uploads.empty() && wiring.SecureDeleter().IsIdle();
}

// The same for one document: when other documents stay locked here on
// purpose (a backup job's documents keep their lock for its next run).
inline bool DocumentUploadSettled(app::MainFrameWiring& wiring, std::int64_t id)
{
    vellumcrest_object_info info;
    if (!wiring.Client().get_object_info(id, vellumcrest_object_info::kLock, info) || info.is_locked_locally)
        return false;
    std::vector<std::int64_t> uploads;
    std::vector<std::string> sources;
    wiring.DocInterface().GetStateObject().GetUploads(uploads, sources);
    return uploads.empty() && wiring.SecureDeleter().IsIdle();
}

} // namespace vc::test
