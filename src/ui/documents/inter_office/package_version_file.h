#pragma once
// Opening a version file of a received package. The file names come from
// another process's "documents.dat", and a copy job uploads the file and
// then wipes it, so a name may only ever reach a regular file inside the
// package folder: it must have the package's own shape, and neither of its
// two sub-folders nor the file itself may be a link. Anything else counts as
// a file that cannot be opened; nothing outside the folder is touched.
#include "platform/vc_file.h"

#include <string>

enum class PackageFileOpen {
    kOpened,
    kNotFound,
    kAccessDenied,
    // A name of another shape, a link on the way, not a regular file, or
    // any other failure.
    kUnusable,
};

// Opens folder + relative_name read-only for the whole upload; file is
// left closed unless the answer is kOpened.
PackageFileOpen OpenPackageVersionFile(const std::string& folder, const std::string& relative_name,
                                       vc::platform::File& file);
