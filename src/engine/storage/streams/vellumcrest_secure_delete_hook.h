#pragma once
// The hand-over point for files whose content must not survive: the stream
// outputs give a file here before they replace it and when they abandon a
// partial one. The secure-delete queue installs itself as the hook; until it
// exists, the default removes the file with a plain delete.
#include <string>

// Takes a file to be wiped; returns true when the file has left its place.
using SecureDeleteHook = bool (*)(const std::string& path);

// Installs the process-wide hook; null restores the plain delete.
void SetSecureDeleteHook(SecureDeleteHook hook);

// Hands the file to the installed hook (or the plain delete).
bool EnqueueFileForSecureDelete(const std::string& path);
