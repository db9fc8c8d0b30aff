#pragma once
// Every class tag of the user interface's own serialized classes in one
// table: which class a tag names and which area of the user interface owns
// it. The numbering continues the engine's tags; 0xFFFF and the dense run
// 0x10000 to 0x1001A are the only front-end tags. The object builder checks
// each registration against this table.
#include <cstdint>
#include <iterator>
#include <optional>

enum class front_end_area : std::uint8_t {
    shell,
    documents,
    messages,
    backup,
    chat,
    security,
    inter_office,
    users
};

struct front_end_class_tag_entry
{
    std::uint32_t tag;
    const char* class_name;
    front_end_area area;
};

inline constexpr front_end_class_tag_entry kFrontEndClassTags[] = {
    {0xFFFF, "COptions", front_end_area::shell},
    {0x10000, "VellumcrestDocument", front_end_area::documents},
    {0x10001, "VellumcrestDocumentMetadata", front_end_area::documents},
    {0x10002, "CNote", front_end_area::documents},
    {0x10003, "CTask", front_end_area::documents},
    {0x10004, "VellumcrestDocumentVersionMetadata", front_end_area::documents},
    {0x10005, "VellumcrestDocumentPrivateData", front_end_area::documents},
    {0x10006, "CDocState", front_end_area::documents},
    {0x10007, "VellumcrestMessage", front_end_area::messages},
    {0x10008, "VellumcrestMessageMetadata", front_end_area::messages},
    {0x10009, "VellumcrestMessageVersionMetadata", front_end_area::messages},
    {0x1000A, "VellumcrestMessagePrivateData", front_end_area::messages},
    {0x1000B, "CMsgState", front_end_area::messages},
    {0x1000C, "VellumcrestBackupJob", front_end_area::backup},
    {0x1000D, "VellumcrestBackupJobMetadata", front_end_area::backup},
    {0x1000E, "VellumcrestBackupJobRunMetadata", front_end_area::backup},
    {0x1000F, "VellumcrestBackupJobRunReport", front_end_area::backup},
    {0x10010, "CBackupState", front_end_area::backup},
    {0x10011, "VellumcrestFileIterator", front_end_area::backup},
    {0x10012, "VellumcrestChat", front_end_area::chat},
    {0x10013, "CChatState", front_end_area::chat},
    {0x10014, "COfficeOptions", front_end_area::security},
    {0x10015, "VellumcrestInterOfficeDocument", front_end_area::inter_office},
    {0x10016, "VellumcrestInterOfficeDocuments", front_end_area::inter_office},
    {0x10017, "VellumcrestExportUser", front_end_area::users},
    {0x10018, "VellumcrestExportUsers", front_end_area::users},
    {0x10019, "VellumcrestExportShareGroup", front_end_area::users},
    {0x1001A, "VellumcrestExportShareGroups", front_end_area::users},
};

// The entry of a tag, if the table has one.
constexpr std::optional<front_end_class_tag_entry> find_front_end_class_tag(std::uint32_t tag)
{
    for (const front_end_class_tag_entry& entry : kFrontEndClassTags)
        if (entry.tag == tag)
            return entry;
    return std::nullopt;
}

namespace front_end_class_tag_checks {
constexpr bool tags_are_0xffff_then_dense()
{
    if (kFrontEndClassTags[0].tag != 0xFFFF)
        return false;
    for (std::size_t i = 1; i < std::size(kFrontEndClassTags); ++i)
        if (kFrontEndClassTags[i].tag != 0x10000 + i - 1)
            return false;
    return true;
}
static_assert(std::size(kFrontEndClassTags) == 28, "28 front-end classes");
static_assert(tags_are_0xffff_then_dense(), "0xFFFF, then 0x10000 to 0x1001A without a gap");
} // namespace front_end_class_tag_checks
