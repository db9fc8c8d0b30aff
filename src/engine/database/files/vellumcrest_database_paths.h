#pragma once
// Where a local database lives: base/user/office/, with the data file and
// the datastream folder inside. The user and office names come from outside
// and become path components, so each passes the gate below before any file
// is touched: one safe name (vc::IsSafePathName) of at most 255 bytes.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "platform/vc_file.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vc {

// The longest name one folder entry may have.
inline constexpr std::size_t kMaxPathNameBytes = 255;

// The database's data file and its datastream folder, inside the database
// folder.
inline constexpr std::string_view kDatabaseFileName = "vellumcrest.dat";
inline constexpr std::string_view kDatastreamsFolderName = "datastreams";

// Refuses a name that cannot be exactly one entry of a folder; `what` names
// it in the reason ("user name", "office name").
Status CheckPathName(std::string_view what, std::string_view name);

// Sets `folder` to base/user/office (the base without one trailing '/', the
// result without a trailing '/'), or refuses an empty base or an unsafe name
// and leaves `folder` empty. Touches no file.
Status DatabaseFolderPath(const std::string& base, std::string_view user_name, std::string_view office_name,
                          std::string& folder);

// The same, and makes the folder: the base with all missing parents, then
// the user and office folders (0700), each of which must be a folder of its
// own and not a symbolic link. Nothing is created when a name is refused.
Status CreateDatabaseFolder(const std::string& base, std::string_view user_name, std::string_view office_name,
                            std::string& folder,
                            platform::FileSystem& file_system = platform::real_file_system());

} // namespace vc
