#pragma once
// The texts the local folders show and log, in one place.
#include <QString>

namespace vc::shell {

// The folders that are made on demand, each with its two failure texts.
enum class LocalFolderKind { UserRoot, Temporary, Working, Copy, SecureDeleteTemporary };

// The message box for a folder that could not be made: the path-length
// explanation for ENAMETOOLONG, else the error number.
QString FolderFailureText(LocalFolderKind kind, int error);

inline constexpr char kSecureDeleteTitle[] = "Vellumcrest - Secure Delete Confirmation";
inline constexpr char kSecureDeleteQuestion[] = "Do you wish to secure delete %1?";
inline constexpr char kCloseToSecureDelete[] = "It must be closed in order to securely delete it.";
inline constexpr char kUniqueTempFailure[] = "Unable to create temporary folder";
inline constexpr char kUniqueCopyFailure[] = "Unable to create copy folder";

} // namespace vc::shell
