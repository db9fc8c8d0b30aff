// The versions dialog's row texts, how it reads a permission word and which
// commands a selection allows.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/versions/version_button_states.h"
#include "ui/documents/versions/version_row_texts.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vc::test::version_row_texts_test {
namespace {

// The separator and the grouping are fixed here, so the expected texts do not depend on the
// machine's locale. The grouping string holds the number 3 as a character, not the digit: three
// digits to a group, so 1023 becomes 1,023.
std::string CommaGrouped(std::int64_t value)
{
    return vc::FormatGroupedNumber(value, ",", "\3");
}

// The kilobyte count is rounded down: 2047 / 1024 gives 1, and 5,242,881 bytes give 5,120 with one
// byte dropped. There is no larger unit, so five megabytes still read as kilobytes.
TEST(VersionRowTexts, SizesTurnToKilobytesAtExactly1024)
{
    const struct
    {
        std::uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1,023 bytes"},
        {1024, "1 KB"},
        {2047, "1 KB"},
        {5 * 1024 * 1024 + 1, "5,120 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionSizeText(c.size, &CommaGrouped), QString::fromLatin1(c.text)) << c.size;
}

// Leading white space, line breaks included, goes before the text is cut. That is why a
// description starting with a break shows its first real line and no dots; cutting first would
// leave nothing of it. A carriage return, a line feed or the pair each end the line and put one
// set of dots in place of the rest. Trailing blanks stay, and an empty text stays empty.
TEST(VersionRowTexts, DescriptionCellDropsLeadingSpaceAndCutsAtTheFirstLineBreak)
{
    const struct
    {
        const char* description;
        const char* cell;
    } cases[] = {
        {"  first\r\nsecond", "first..."},
        {"\t one line ", "one line "},
        {"lf only\nmore\r\n", "lf only..."},
        {"cr only\rmore", "cr only..."},
        {"\r\n  starts with a break", "starts with a break"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionDescriptionCell(QString::fromLatin1(c.description)), QString::fromLatin1(c.cell))
            << c.description;
}

// The fraction is cut down and not rounded, so 0.999999 shows 99. Only exactly 1.0 shows 100:
// values above it, such as 1.004 or 2.5, are held at 99, and negative ones at 0. A version marked
// complete shows 100 whatever its progress says.
TEST(VersionRowTexts, PercentagesShowOneHundredOnlyForExactlyWhole)
{
    const struct
    {
        bool complete;
        double progress;
        const char* text;
    } cases[] = {
        {false, 1.004, "99"}, {false, 1.0, "100"}, {false, 0.999999, "99"}, {false, 0.5, "50"},
        {false, 0.0, "0"},    {false, -0.2, "0"},  {true, 0.0, "100"},      {false, 2.5, "99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionUploadPart(c.complete, c.progress), QString::fromLatin1(c.text)) << c.progress;
}

// Versions of the sizes given, numbered from 1.
std::unique_ptr<vellumcrest_object_info> VersionsOf(const std::vector<std::uint64_t>& sizes)
{
    // Row 0 is version 1, in the order of the sizes, so a last synchronised number of 0 can stand
    // for none.
    auto info = std::make_unique<vellumcrest_object_info>();
    std::uint32_t number = 0;
    for (const std::uint64_t size : sizes) {
        auto version = std::make_unique<vellumcrest_object_version_info>();
        version->version_id = ++number;
        version->datastream_size = size;
        version->complete = true;
        // The list takes a raw pointer, so the unique_ptr has to let go of it here or it would
        // delete the version at the end of the round.
        info->versions.Add(version.release());
        // Kept equal to the sum of the sizes added.
        info->versions_size += size;
    }
    return info;
}

// Rows up to the last synchronised version show 100. The next row gets what is already held of the
// later versions, which is their total size less the bytes still to come. With sizes 100, 50, 50,
// version 1 synchronised and 80 bytes to come, 100 - 80 = 20 bytes are held, and 20 of 50 is 40
// percent. One byte missing of 1000 shows 99, one of 50 shows 98. A version of size 0 counts as
// whole, which also avoids a division by zero, and more bytes to come than exist gives 0.
TEST(VersionRowTexts, DownloadPartFollowsTheLastSynchronisedVersion)
{
    const struct
    {
        const char* name;
        std::vector<std::uint64_t> sizes;
        // 0 means that no version is synchronised yet; otherwise it is a version number, counted
        // from 1.
        std::uint32_t last_synchronized;
        // Bytes missing over all versions after the last synchronised one, not just the next.
        std::uint64_t still_to_download;
        // Decides a row only when nothing is synchronised: 0.257 then shows as 25 in the first
        // row. In the other cases it differs from the expected percentages, which come from the
        // sizes.
        double transfer_fraction;
        std::vector<const char*> parts;
    } cases[] = {
        {"nothing synchronised: the first row shows the document's progress",
         {100, 50, 50},
         0,
         200,
         0.257,
         {"25", "0", "0"}},
        {"nothing synchronised, progress just short of whole", {100}, 0, 0, 1.004, {"99"}},
        {"the second version is being downloaded", {100, 50, 50}, 1, 80, 0.6, {"100", "40", "0"}},
        {"all held but the newest", {100, 50, 50}, 2, 50, 0.75, {"100", "100", "0"}},
        {"everything held", {100, 50, 50}, 3, 0, 1.0, {"100", "100", "100"}},
        {"a version of size 0 is whole", {100, 0, 50}, 1, 50, 0.66, {"100", "100", "0"}},
        {"one byte short of whole", {100, 1000}, 1, 1, 0.99, {"100", "99"}},
        {"part of the version held", {100, 50}, 1, 1, 0.99, {"100", "98"}},
        {"more to download than there is", {100, 50}, 1, 400, 0.1, {"100", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<vellumcrest_object_info> info = VersionsOf(c.sizes);
        info->last_synchronized_version_id = c.last_synchronized;
        info->unsynchronized_versions_size = c.still_to_download;
        info->transfer_fraction = c.transfer_fraction;
        // Runs over the expected texts, so each case needs one for every size or the remaining
        // rows go unchecked.
        for (std::size_t row = 0; row < c.parts.size(); ++row)
            EXPECT_EQ(VersionDownloadPart(*info, static_cast<int>(row)), QString::fromLatin1(c.parts[row]))
                << "row " << row;
    }
}

// A word gets the highest access whose bits it holds in full, and further bits do not matter. 499
// is 0x1F3, so adding 0x1000 still gives Author. Taking 0x200 out of 4095 leaves 0xDFF, which is
// short of Manager but still contains all of 0x1F3. 7 lacks the bits from 0x10 upwards and falls
// to Reader, as does 0, so no word is left without an access.
TEST(VersionRowTexts, PermissionWordsAreReadByTheBitsTheyHold)
{
    const struct
    {
        std::uint32_t word;
        VersionsAccess access;
    } cases[] = {
        {1, VersionsAccess::Reader},           {499, VersionsAccess::Author},
        {4095, VersionsAccess::Manager},       {7, VersionsAccess::Reader},
        {0, VersionsAccess::Reader},           {499 | 0x1000, VersionsAccess::Author},
        {0xFFFFFFFF, VersionsAccess::Manager}, {4095 & ~0x200u, VersionsAccess::Author},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionsAccessOf(c.word), c.access) << c.word;
}

// Details, view, export and archive need exactly one selected version, compare needs two. Import
// does not look at the selection and stays on with nothing selected.
TEST(VersionButtonStates, FollowAccessSelectionAndDocumentState)
{
    using A = VersionsAccess;
    const VersionDocumentFacts idle_manager{A::Manager, false, false, false, false, false, true};
    // Works on a copy, so a case differs from the idle manager only in the facts its lambda sets,
    // and no case can affect another.
    const auto with = [&](auto change) {
        VersionDocumentFacts facts = idle_manager;
        change(facts);
        return facts;
    };
    // The count comes first, then whether the first and the second selected version are ready, and
    // last whether the selection is the newest version.
    const VersionSelectionFacts none{0, false, false, false};
    const VersionSelectionFacts one_old{1, true, false, false};
    const VersionSelectionFacts newest{1, true, false, true};
    const VersionSelectionFacts two{2, true, true, false};
    const VersionSelectionFacts one_unready{1, false, false, false};
    // Differs from two only in the second version's readiness, which alone must turn compare off.
    const VersionSelectionFacts two_second_unready{2, true, false, false};
    //                 details view export archive compare rollback import
    const struct
    {
        // Printed with every failed check, as the seven states are compared one by one.
        const char* name;
        VersionDocumentFacts document;
        VersionSelectionFacts selection;
        VersionButtonStates states;
    } cases[] = {
        {"manager, nothing selected", idle_manager, none, {false, false, false, false, false, false, true}},
        {"manager, an older version", idle_manager, one_old, {true, true, true, true, false, true, true}},
        {"manager, the newest version", idle_manager, newest, {true, true, true, true, false, false, true}},
        {"manager, two versions", idle_manager, two, {false, false, false, false, true, false, true}},
        {"two versions, one not ready",
         idle_manager,
         two_second_unready,
         {false, false, false, false, false, false, true}},
        {"two versions of a type compare does not take",
         with([](auto& f) { f.comparable = false; }),
         two,
         {false, false, false, false, false, false, true}},
        {"an incomplete or unsynchronised version: details only",
         with([](auto& f) { f.has_incomplete = true; }),
         one_unready,
         {true, false, false, false, false, true, false}},
        {"unsynchronised versions keep import off",
         with([](auto& f) { f.unsynchronized = true; }),
         one_old,
         {true, true, true, true, false, true, false}},
        {"uploading or synchronising",
         with([](auto& f) { f.busy = true; }),
         one_old,
         {true, false, false, false, false, false, true}},
        {"open for editing",
         with([](auto& f) { f.open_for_editing = true; }),
         one_old,
         {true, true, true, true, false, false, false}},
        {"author",
         with([](auto& f) { f.access = A::Author; }),
         one_old,
         {true, true, true, true, false, false, true}},
        {"author, open for editing",
         with([](auto& f) {
             // Two facts at once: an author may import but not roll back, and opening the document
             // for editing takes import away as well.
             f.access = A::Author;
             f.open_for_editing = true;
         }),
         one_old,
         {true, true, true, true, false, false, false}},
        {"reader",
         with([](auto& f) { f.access = A::Reader; }),
         one_old,
         {true, true, true, true, false, false, false}},
        {"read-only manager",
         with([](auto& f) { f.read_only = true; }),
         one_old,
         {true, true, true, true, false, false, false}},
    };
    // Each button has its own check, so a failure names both the case and the button, and one
    // wrong state does not hide the others.
    for (const auto& c : cases) {
        const VersionButtonStates states = VersionButtonStatesFor(c.document, c.selection);
        EXPECT_EQ(states.details, c.states.details) << c.name;
        EXPECT_EQ(states.view, c.states.view) << c.name;
        EXPECT_EQ(states.export_version, c.states.export_version) << c.name;
        EXPECT_EQ(states.archive, c.states.archive) << c.name;
        EXPECT_EQ(states.compare, c.states.compare) << c.name;
        EXPECT_EQ(states.rollback, c.states.rollback) << c.name;
        EXPECT_EQ(states.import, c.states.import) << c.name;
    }
}

// Only the part after the last dot counts, and it has to match as a whole: a.b.sql is taken for
// its sql, archive.txt.zip is refused for its zip, and docx does not pass as doc. A name without a
// dot has no type, so plain txt is refused, and so is an empty name.
TEST(VersionButtonStates, CompareTakesTheListedTypesInAnyCase)
{
    const struct
    {
        const char* name;
        bool comparable;
    } cases[] = {
        {"Plan.txt", true},         {"REPORT.DOC", true},  {"web.Config", true},   {"a.b.sql", true},
        {"main.c", true},           {"notes.docx", false}, {"picture.png", false}, {"txt", false},
        {"archive.txt.zip", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsComparableVersionName(QString::fromLatin1(c.name)), c.comparable) << c.name;
}

} // namespace
} // namespace vc::test::version_row_texts_test
