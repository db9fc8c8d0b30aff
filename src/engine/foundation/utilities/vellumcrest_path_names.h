#pragma once
// The one gate through which a name from outside (user, office, document,
// folder or file name) becomes part of a path on disk.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vc {

// True for a name that can only ever mean one entry inside a folder: not
// empty, not "." or "..", no "/" or "\", no NUL or other control character.
bool IsSafePathName(std::string_view name);

// True when the UTF-8 name holds a control character of any set: C0 (a line
// break, a tab, ESC...), DEL or C1 (U+0080 to U+009F, such as U+0085, the
// next-line mark). Such a name breaks the lines of every list and message
// that shows it.
bool HoldsControlCharacter(std::string_view name);

// The most bytes of one name in a folder the file systems here take.
inline constexpr std::size_t kMostFileNameBytes = 255;

// True for a name a user may give a document or folder that every member can
// then write as a file: a safe path name and no control character of any set
// (both above), at most kMostFileNameBytes bytes of UTF-8.
bool IsNameAFileCanCarry(std::string_view name);

// stem + tail, the stem shortened at a whole UTF-8 character so the result
// keeps within kMostFileNameBytes; tail (a mark and an extension) is kept
// whole while it leaves room for one byte of the stem, else the end of the
// joined name is cut instead.
std::string FittedFileName(std::string_view stem, std::string_view tail);

// name with mark inserted before its last "." (at its end without one),
// fitted as FittedFileName does; with an empty mark, name shortened alone.
std::string FittedFileNameWithMark(std::string_view name, std::string_view mark);

// folder / name when the name is safe and the result stays directly below
// the folder; nothing otherwise.
std::optional<std::filesystem::path> SafeChildPath(const std::filesystem::path& folder,
                                                   std::string_view name);

} // namespace vc
