#pragma once
// One changed document of a check-in, its work file already open and
// measured, so that nothing is wiped or queued before every changed file
// is known to be readable.
#include "platform/vc_file.h"
#include "ui/documents/controller/doc_interface.h"

#include <cstdint>
#include <string>

// The object kind of the check-in's requests.
inline constexpr std::int64_t kCheckInDocumentKind = 1;

struct CDocInterface::CheckInUpload
{
    std::int64_t id = 0;
    // The change check found a delta against the current version worthwhile.
    bool delta_candidate = false;
    // The object's timestamp: the office refuses the new version when the
    // document changed meanwhile.
    std::uint64_t timestamp = 0;
    std::uint32_t current_version = 0;
    // Expanded.
    std::string path;
    vc::platform::File file;
    std::uint64_t size = 0;
};
