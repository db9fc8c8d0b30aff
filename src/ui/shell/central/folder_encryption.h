#pragma once
// Whether a folder is encrypted by the file system: true only for a folder
// already under an fscrypt policy. This client cannot put a folder under
// one itself (that needs a key the login session provides), so any other
// answer, including a file system without the feature, is false.
#include <QString>

namespace vc::shell {

bool FolderHasEncryptionPolicy(const QString& folder);

} // namespace vc::shell
