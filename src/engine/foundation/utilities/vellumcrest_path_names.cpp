/*
 * Tests names byte by byte and builds file names and child paths from them. The fitting functions
 * only shorten and join; they do not run the name checks, which SafeChildPath applies itself
 * before it touches a path.
 */
#include "engine/foundation/utilities/vellumcrest_path_names.h"

namespace vc {

bool IsSafePathName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the test below
        // 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

bool HoldsControlCharacter(std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // C1 controls are encoded as 0xC2 0x80..0x9F.
        if (byte == 0xC2 && i + 1 < name.size()) {
            // U+0085 is 0xC2 0x85 and is caught; U+00A9 is 0xC2 0xA9 and passes.
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

namespace {

bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest start of text within most bytes that ends between characters.
std::string_view WholeCharactersWithin(std::string_view text, std::size_t most)
{
    if (text.size() <= most)
        return text;
    // If the first byte cut off continues a character, the cut moves back to that character's lead
    // byte and drops it whole: a two-byte character at offsets 254 and 255 with most 255 leaves
    // 254 bytes.
    std::size_t end = most;
    while (end > 0 && IsUtf8Continuation(text[end]))
        --end;
    return text.substr(0, end);
}

} // namespace

bool IsNameAFileCanCarry(std::string_view name)
{
    return IsSafePathName(name) && name.size() <= kMostFileNameBytes && !HoldsControlCharacter(name);
}

std::string FittedFileName(std::string_view stem, std::string_view tail)
{
    if (tail.size() < kMostFileNameBytes)
        return std::string(WholeCharactersWithin(stem, kMostFileNameBytes - tail.size())) + std::string(tail);
    const std::string joined = std::string(stem) + std::string(tail);
    return std::string(WholeCharactersWithin(joined, kMostFileNameBytes));
}

std::string FittedFileNameWithMark(std::string_view name, std::string_view mark)
{
    // With mark "-2", "a.tar.gz" becomes "a.tar-2.gz"; the extension travels in the tail, so
    // shortening takes from the stem first.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return FittedFileName(name, mark);
    return FittedFileName(name.substr(0, dot), std::string(mark) + std::string(name.substr(dot)));
}

std::optional<std::filesystem::path> SafeChildPath(const std::filesystem::path& folder, std::string_view name)
{
    if (folder.empty() || !IsSafePathName(name))
        return std::nullopt;
    // Normalising keeps a trailing slash, so "/a/b/" is compared through its parent_path; both
    // spellings then expect the parent "/a/b".
    const std::filesystem::path base = folder.lexically_normal();
    std::filesystem::path result = (base / std::filesystem::path(std::string(name))).lexically_normal();
    // The name is one component, so the result's parent must be the folder.
    if (result.parent_path() != (base.has_filename() ? base : base.parent_path()) ||
        result.filename() != std::filesystem::path(std::string(name)))
        return std::nullopt;
    return result;
}

} // namespace vc
