/*
 * Builds version texts for the client, the running system and three libraries. A library version
 * travels as one number, major in the upper 16 bits and minor in the lower, and its text form is
 * made from that number, so 0 also serves as the mark of an unknown library.
 */
#include "engine/foundation/diagnostics/vellumcrest_version.h"

#include <cstdio>
#include <gnu/libc-version.h>
#include <openssl/crypto.h>
#include <sys/utsname.h>
#include <zlib.h>

std::string GetClientVersionText()
{
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d", VC_VERSION_MAJOR, VC_VERSION_MINOR, VC_VERSION_BUILD);
    return text;
}

std::string GetOperatingSystemVersionText()
{
    utsname name{};
    if (uname(&name) != 0)
        return {};
    return std::string(name.sysname) + " " + name.release + " (" + name.version + ") " + name.machine;
}

namespace {

// "3.0.19" -> (3 << 16) | 0; minor parts above 0xFFFF do not occur.
unsigned parse_major_minor(const char* text)
{
    unsigned major = 0;
    unsigned minor = 0;
    // One converted number is enough, so "2" gives minor 0; "2.36" gives 0x20024.
    if (text == nullptr || std::sscanf(text, "%u.%u", &major, &minor) < 1)
        return 0;
    return (major << 16) | (minor & 0xFFFF);
}

} // namespace

unsigned GetLibraryVersion(std::string_view library)
{
    if (library == "libcrypto")
        return (static_cast<unsigned>(OPENSSL_version_major()) << 16) | OPENSSL_version_minor();
    if (library == "zlib")
        return parse_major_minor(zlibVersion());
    if (library == "libc")
        return parse_major_minor(gnu_get_libc_version());
    return 0;
}

std::string GetLibraryVersionText(std::string_view library)
{
    const unsigned version = GetLibraryVersion(library);
    if (version == 0)
        return {};
    char text[128];
    // The view need not end in a zero, so its size bounds the name; minor 3 prints as "03".
    std::snprintf(text, sizeof text, "%.*s version %u.%02u", static_cast<int>(library.size()), library.data(),
                  version >> 16, version & 0xFFFF);
    return text;
}

bool CheckSystemRequirements()
{
    return true;
}

bool IsMMXSupported()
{
    return true;
}
