#pragma once
// The upload request of one document version: the input stream over the
// source file (an already open descriptor when the caller has one) and the
// type 19 record that carries it with the upload's flags and batch ids.
#include "platform/vc_file.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class Action;

namespace vc::documents {

class SharedChecksumList;

struct UploadRequest
{
    // The request this upload follows, whose owner it takes.
    std::uint32_t owner_id = 0;
    std::int64_t document_id = 0;
    std::uint32_t version = 0;
    QString source_path;
    // Open for reading, or closed: the stream opens the path itself.
    vc::platform::File source;
    std::uint32_t chunk_size = 0;
    bool keep_locked = false;
    bool secure_delete = false;
    bool third_option = false;
    std::int64_t file_iterator_id = 0;
    std::int64_t backup_job_id = 0;
    std::int64_t copy_job_id = 0;
    // The list the upload rebuilds for the document's work record; null
    // when the document has none.
    std::shared_ptr<SharedChecksumList> checksums;
    // The size the version recorded when it was asked for; the upload reads
    // no further, so that a file appended to since matches its version.
    std::optional<std::uint64_t> recorded_size;
};

// The record, with no texts; its stream owns the descriptor.
std::unique_ptr<Action> MakeUploadAction(UploadRequest request);

} // namespace vc::documents
