#pragma once
// The names of an inter-office package folder: "documents.dat" and one file
// per version, "%02X\%02X\%08X" for the k-th version file written (k from 1
// over the whole package): two levels of sub-folders and an eight-digit
// upper-case hexadecimal name. The package stores the relative names with
// backslashes; they become "/" only where joined to the package folder.
//
// A loaded package comes from another process, so every stored name must be
// exactly that shape: nothing else (no "..", no absolute path, no other
// separator, no lower-case digit) may become a path below the folder.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kInterOfficePackageFileName = "documents.dat";

// The relative name of the k-th version file, k counting from 1.
std::string InterOfficeVersionFileName(std::uint32_t k);

// True when the name is exactly two folders of two upper-case hex digits and
// an eight-digit upper-case hex name, separated by '\'.
bool IsInterOfficeVersionFileName(std::string_view name);

// The folder path, a separator when it is not empty and does not end with
// one, then the relative name with its '\' turned into '/'.
std::string JoinInterOfficePath(const std::string& folder_path, std::string_view relative_name);
