#pragma once
// Wiping a name: a file or folder on its way out is renamed three times in
// its own folder to random upper-case hexadecimal names, each as long as the
// name before it and at least 16 characters, so its old name is overwritten
// in the folder's entries. The new names never leave the folder and a rename
// never replaces an entry (a taken name draws another). The folder is synced
// after the renames.
#include <cstddef>
#include <string>

namespace vc::shell {

class SecureWipePRNG;

// A random name for the last component of the path (after its last '/'):
// max(length, 16) characters. A last component that is empty or longer than
// 260 bytes is fatal ("GetSecureRandomFileName").
std::string GetSecureRandomFileName(SecureWipePRNG& generator, const std::string& path);
// A random name of the length given (1 to 260 characters), drawn as
// GetSecureRandomFileName draws one of that length.
std::string GetSecureRandomName(SecureWipePRNG& generator, std::size_t length);

// True with new_path set to the final name. False when a rename failed for
// another reason than a taken name: "WipeFileName: MoveFile failed (<reason>)"
// is logged, errno tells why and new_path names where the entry now is.
bool WipeFileName(const std::string& path, SecureWipePRNG& generator, std::string& new_path);

// The folder part of a path, without its last '/' ("." for a bare name).
std::string FolderOfPath(const std::string& path);
// Flushes a folder's entries to the disk; failures only weaken durability.
void SyncFolder(const std::string& folder);

} // namespace vc::shell
