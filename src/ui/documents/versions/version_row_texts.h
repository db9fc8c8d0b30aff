#pragma once
// The texts of the versions dialog's rows and details, and how it reads the
// current user's permission word. Everything here reads a snapshot that came
// from the office, so nothing in it is fatal: a missing part gives an empty
// text, a size that does not add up gives "0".
//
// Percentages are truncated; a share that is not exactly whole never shows
// "100" (it shows "99"), so a user never takes a version for done too early.
#include <QString>

#include <cstdint>
#include <string>

class vellumcrest_object_info;
class vellumcrest_object_version_info;

// The level the versions dialog grants, read from the permission word by
// the bits it holds: all of 4095 Manager, all of 499 Author, anything else
// Reader - the word comes from a share list other users write.
enum class VersionsAccess { Reader, Author, Manager };
VersionsAccess VersionsAccessOf(std::uint32_t permissions);
// The bit a permission word must hold for a roll-back.
inline constexpr std::uint32_t kRollbackPermission = 0x200;

// Digit grouping of sizes (the user's locale unless given another).
using VersionNumberFormat = std::string (*)(std::int64_t value);
// Below 1024 "<grouped> bytes", from 1024 on "<grouped size / 1024> KB".
QString VersionSizeText(std::uint64_t size, VersionNumberFormat format);
QString VersionSizeText(std::uint64_t size);
// Leading white space dropped; cut before the first CR or LF, with "...".
QString VersionDescriptionCell(const QString& description);
// The share times 100, truncated, at least 0 and at most 100, "99" in place
// of "100" unless the share is exactly 1.
QString VersionPercentText(double share);
// "100" for a complete upload, else the progress by the rule above.
QString VersionUploadPart(bool complete, double progress);
// The download part of the row'th version (oldest first) of the snapshot.
QString VersionDownloadPart(const vellumcrest_object_info& info, int row);
// The stored size of a version; 0 for one that has none yet.
std::uint64_t VersionStoredSize(const vellumcrest_object_version_info& version);
