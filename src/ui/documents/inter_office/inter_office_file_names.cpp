/*
 * Makes, recognises and resolves the relative names of version files. What the first function
 * makes passes the check of the second for every k, so the format string and kShape must change
 * together.
 */
#include "ui/documents/inter_office/inter_office_file_names.h"

#include <cstdio>

namespace {

bool IsUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string InterOfficeVersionFileName(std::uint32_t k)
{
    char name[16];
    // For k = 0x00012345 this gives "01\23\00012345". The 14 characters and the terminating zero
    // fit the 16 bytes.
    std::snprintf(name, sizeof name, "%02X\\%02X\\%08X", static_cast<unsigned>((k >> 16) & 0xFFu),
                  static_cast<unsigned>((k >> 8) & 0xFFu), static_cast<unsigned>(k));
    return name;
}

bool IsInterOfficeVersionFileName(std::string_view name)
{
    // "XX\XX\XXXXXXXX"
    constexpr std::string_view kShape = "hh\\hh\\hhhhhhhh";
    // The length is compared first, which keeps every index in the loop inside the name.
    if (name.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool matches = kShape[i] == 'h' ? IsUpperHexDigit(name[i]) : name[i] == kShape[i];
        if (!matches)
            return false;
    }
    return true;
}

std::string JoinInterOfficePath(const std::string& folder_path, std::string_view relative_name)
{
    std::string path = folder_path;
    if (!path.empty() && path.back() != '/')
        path += '/';
    for (const char c : relative_name)
        path += c == '\\' ? '/' : c;
    return path;
}
