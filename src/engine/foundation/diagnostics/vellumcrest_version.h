#pragma once
// Version texts of the client and of the system it runs on, for reports.
#include <string>
#include <string_view>

// "major.minor.build" of this client.
std::string GetClientVersionText();

// The running operating system, e.g. "Linux 6.1.0-18-amd64 (#1 SMP ...) x86_64".
std::string GetOperatingSystemVersionText();

// "%s version %d.%02d" for a library the client depends on ("libcrypto",
// "zlib", "libc"); empty for a library it does not know.
std::string GetLibraryVersionText(std::string_view library);
// (major << 16) | minor of such a library, 0 when unknown.
unsigned GetLibraryVersion(std::string_view library);

// Start-up check of the system. The processor and system-library checks of
// older platforms have no meaning here, so every supported system passes.
bool CheckSystemRequirements();
bool IsMMXSupported();
