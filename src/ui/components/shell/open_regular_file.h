#pragma once
// Opens a file the user chose, or the program made, to read it whole: only a
// regular file reached without a symbolic link at its last component. A pipe
// or device swapped in after an earlier check is refused at once instead of
// holding the window thread until somebody writes to it.
#include "platform/vc_file.h"

#include <cstdint>
#include <string>

namespace vc::shell {

// The open file in blocking mode with its size, or a closed File (errno set)
// when the path cannot be opened or is no regular file (EINVAL then).
vc::platform::File OpenRegularFileToRead(const std::string& path, std::uint64_t& size);

} // namespace vc::shell
