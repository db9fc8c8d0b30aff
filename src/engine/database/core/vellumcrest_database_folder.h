#pragma once
// Where the database of one user of one office lives below the caller's base
// folder, and the two folder steps create and open need. User and office
// names come from outside: they pass the path-name gate and fit 255 bytes
// before any file is touched.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "platform/vc_file.h"

#include <string>

namespace vc::database {

inline constexpr std::size_t kMaxNameBytes = 255;

// Base without one trailing '/' (or '\'), then "/user/office". A refusal
// names the function and the name that is not accepted.
vc::Status database_folder(const char* function, const std::string& base, const std::string& user,
                           const std::string& office, std::string& out);

// Creates the folder with its missing parents (0700) and its "datastreams"
// folder. Never follows a link: an existing entry that is not a folder fails.
vc::Status make_database_folder(vc::platform::FileSystem& fs, const char* function,
                                const std::string& folder);

// Deletes every file and folder below the folder (links as links, never
// followed); the folder itself stays. A missing folder is already empty.
vc::Status delete_below(vc::platform::FileSystem& fs, const char* function, const std::string& folder);

} // namespace vc::database
