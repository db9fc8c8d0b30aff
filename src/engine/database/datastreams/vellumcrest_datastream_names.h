#pragma once
// The names of the files below a database's datastreams/ folder, made and
// read back in this one place:
//
//   XX/YY/<id>.dat           an object's version datastream
//   XX/YY/<id><version>.dat  a cached rebuilt version of the object
//   <state>.state            a committed state stream
//   <state>.state_transaction, <state>.state_replace
//                            a state stream being written, its replace note
//
// XX and YY are bits 16-23 and 8-15 of the object id (two digits each);
// <id> has at least 8 digits, more for larger ids; <version> and <state>
// have exactly 8. Every digit is upper-case hexadecimal.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc::database {

inline constexpr std::string_view kObjectFileSuffix = ".dat";
inline constexpr std::string_view kStateSuffix = ".state";
inline constexpr std::string_view kStateTransactionSuffix = ".state_transaction";
inline constexpr std::string_view kStateReplaceNoteSuffix = ".state_replace";

// The two folder levels that hold an object's files.
std::vector<std::string> object_folder_names(std::uint64_t object_id);
// An object file's path below datastreams/: "XX/YY/" and the file's name.
std::string object_file_relative_path(std::uint64_t object_id, std::string_view file_name);
std::string version_datastream_file_name(std::uint64_t object_id);
std::string cached_version_file_name(std::uint64_t object_id, std::uint32_t version_id);
std::string state_stream_file_name(std::uint32_t state_id, bool transaction);
std::string state_replace_note_file_name(std::uint32_t state_id);

// Whether a folder entry's name can be one of the two object folder levels.
bool is_object_folder_name(std::string_view name);

// One reading of an object file's name.
struct object_file_owner
{
    std::uint64_t object_id = 0;
    bool cached_version = false;
    std::uint32_t version_id = 0; // of a cached version
};

// Every object file that this database would give the name inside the two
// folders: the names are read back exactly as they are made, so a name that
// the database does not make there (other digits, lower case, another
// suffix, the wrong folders) has no owner. A long name can be read both as
// the version datastream of one object and as a cached version of another.
std::vector<object_file_owner> object_file_owners(std::string_view outer_folder,
                                                  std::string_view inner_folder, std::string_view name);

} // namespace vc::database
