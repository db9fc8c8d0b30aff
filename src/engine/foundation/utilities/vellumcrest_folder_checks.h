#pragma once
// Whether a folder is a safe home for the local encrypted database, and the
// request to have a folder encrypted by the file system.
#include "platform/vc_block_device.h"
#include "platform/vc_folder_probe.h"

#include <string>

// True when the folder may hold the database: a valid, existing folder (the
// rules of VerifyDirectory) on a local file system that enforces POSIX
// permissions (network shares, FUSE mounts and FAT-family volumes do not),
// owned by the current user and writable by nobody else, not on a disk that
// sysfs (below sysfs_root) marks removable, and below folders that only the
// current user or root own and nobody else may write to unless the folder is
// sticky (as /tmp is): the folders above the path as given and above the path
// it resolves to, up to "/", since whoever may rename one of them may put
// another folder in its place. A disk that sysfs does not describe counts as
// fixed. Any other failure to find out counts as not secure. There is no list
// of shared folders to consult on this platform, so no folder is refused as
// being shared.
bool IsSecureDatabaseLocation(const std::string& path,
                              vc::platform::FolderProbe& probe = vc::platform::real_folder_probe(),
                              const std::string& sysfs_root = vc::platform::kSystemSysfsRoot);

// Asks the file system to encrypt the folder. Linux offers no per-folder
// request of this kind, so this only logs that and returns true, as for a
// platform without the feature.
bool UseEncryptedFileSystem(const std::string& path);
