/*
 * Asks the kernel for a folder's fscrypt policy and takes success as the answer; a folder that
 * cannot be opened counts as unencrypted.
 */
#include "ui/shell/central/folder_encryption.h"

#include <fcntl.h>
#include <linux/fscrypt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>

namespace vc::shell {

bool FolderHasEncryptionPolicy(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    fscrypt_get_policy_ex_arg policy{};
    // Tells the kernel how much room the policy has.
    policy.policy_size = sizeof(policy.policy);
    const bool encrypted = ::ioctl(descriptor, FS_IOC_GET_ENCRYPTION_POLICY_EX, &policy) == 0;
    ::close(descriptor);
    return encrypted;
}

} // namespace vc::shell
