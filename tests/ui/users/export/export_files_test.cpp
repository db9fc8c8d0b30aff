// The users and share-groups export files: their bytes, reading back what
// was written, and the files the loaders refuse without harm.
#include "export_bench.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/test_paths.h"
#include "support/test_vectors.h"

#include <gtest/gtest.h>

namespace vc::test::exports {
namespace {

std::filesystem::path PinnedFile(const char* name)
{
    return source_dir() / "tests" / "data" / "export" / name;
}

// The pinned one_user.dat is compared byte for byte with this user, so a field changed here needs
// a new pinned file. Enabled and SecurityOfficer are left at the record's defaults.
VellumcrestExportUsers OneUserFile()
{
    VellumcrestExportUsers file;
    auto alice = ExportUser("alice", "Acme", "Alice A", "alice@x.org");
    alice->Description = "Legal";
    alice->Phone = "555";
    alice->SectionPath = {"Sales", "East"};
    file.Users.push_back(std::move(alice));
    return file;
}

// The two shares match one_share_group.dat, whose bytes later tests patch by searching for its
// member entries.
VellumcrestExportShareGroups OneGroupFile()
{
    VellumcrestExportShareGroups file;
    file.ShareGroups.push_back(ExportGroup("Team", false, {{"alice", 4095}, {"carol", 1}}));
    return file;
}

TEST(ExportFiles, TheWrittenBytesAreThePinnedFilesAndReadBackEqual)
{
    TempDir dir;
    VellumcrestExportUsers users = OneUserFile();
    const std::string users_path = (dir.path() / "users.dat").string();
    ASSERT_TRUE(users.StoreToFile(users_path));
    const std::vector<std::uint8_t> user_bytes = ReadBytes(users_path);
    EXPECT_EQ(to_hex(user_bytes), to_hex(ReadBytes(PinnedFile("one_user.dat"))));
    // Guards the slice below, which reads up to index 8.
    ASSERT_GE(user_bytes.size(), 9u);
    EXPECT_EQ(user_bytes[0], 0x01);
    // The first five bytes are a wrapper, so the container's own head is found at indexes 5 to 8.
    // The share-groups file shows another value at the same place.
    EXPECT_EQ(to_hex(std::vector<std::uint8_t>(user_bytes.begin() + 5, user_bytes.begin() + 9)), "98800402");

    std::unique_ptr<VellumcrestExportUsers> read_users;
    // Reading starts from the pinned file and not from the one just written, so a change made
    // alike to writer and reader cannot hide.
    ASSERT_TRUE(VellumcrestExportUsers::LoadFromFile(PinnedFile("one_user.dat").string(), read_users));
    ASSERT_EQ(read_users->Users.size(), 1u);
    const VellumcrestExportUser& alice = *read_users->Users[0];
    EXPECT_EQ(alice.UserName, "alice");
    EXPECT_EQ(alice.OfficeName, "Acme");
    EXPECT_EQ(alice.FullName, "Alice A");
    EXPECT_EQ(alice.Description, "Legal");
    EXPECT_EQ(alice.Email, "alice@x.org");
    EXPECT_EQ(alice.Phone, "555");
    // OneUserFile sets neither flag, so these are the defaults as they come back from the file.
    EXPECT_TRUE(alice.Enabled);
    EXPECT_FALSE(alice.SecurityOfficer);
    EXPECT_EQ(alice.SectionPath, (std::vector<std::string>{"Sales", "East"}));

    VellumcrestExportShareGroups groups = OneGroupFile();
    const std::string groups_path = (dir.path() / "groups.dat").string();
    ASSERT_TRUE(groups.StoreToFile(groups_path));
    const std::vector<std::uint8_t> group_bytes = ReadBytes(groups_path);
    EXPECT_EQ(to_hex(group_bytes), to_hex(ReadBytes(PinnedFile("one_share_group.dat"))));
    EXPECT_EQ(to_hex(std::vector<std::uint8_t>(group_bytes.begin() + 5, group_bytes.begin() + 9)),
              "9a800402");

    // The share-groups loader checks members against an office, so one is needed in which alice
    // and carol are usable; otherwise their shares would be missing from the comparison below.
    const std::unique_ptr<vellumcrest_user_info> office = utree::MakeOffice();
    std::unique_ptr<VellumcrestExportShareGroups> read_groups;
    ASSERT_TRUE(VellumcrestExportShareGroups::LoadFromFile(
        *office, 24, PinnedFile("one_share_group.dat").string(), read_groups));
    ASSERT_EQ(read_groups->ShareGroups.size(), 1u);
    const VellumcrestExportShareGroup& team = *read_groups->ShareGroups[0];
    EXPECT_EQ(team.Name, "Team");
    EXPECT_FALSE(team.Public);
    EXPECT_TRUE(team.Members.is_equal(utree::Shares({{"alice", 4095}, {"carol", 1}})));
}

TEST(ExportFiles, AnEmbeddedShareListOfVersionOneIsRead)
{
    TempDir dir;
    std::vector<std::uint8_t> bytes = ReadBytes(PinnedFile("one_share_group.dat"));
    // The share list's tag 06 and version 02 follow the group's name and flag.
    const std::vector<std::uint8_t> body(bytes.begin() + 5, bytes.end());
    std::vector<std::uint8_t> changed = body;
    const std::string hex = to_hex(body);
    // Two hex digits stand for one byte, so half the text position is the byte index: a match at
    // digit 40 means byte 20. A miss gives npos / 2, which the next line checks for.
    const std::size_t at = hex.find("0602000200") / 2;
    ASSERT_NE(at, std::string::npos / 2);
    changed[at + 1] = 0x01;
    // The changed body is wrapped anew, so that the wrapper fits the new bytes and the version is
    // the one difference the loader sees.
    WriteBytes(dir.path() / "v1.dat", envelope(changed));
    const std::unique_ptr<vellumcrest_user_info> office = utree::MakeOffice();
    std::unique_ptr<VellumcrestExportShareGroups> read;
    ASSERT_TRUE(
        VellumcrestExportShareGroups::LoadFromFile(*office, 24, (dir.path() / "v1.dat").string(), read));
    EXPECT_EQ(read->ShareGroups[0]->Members.get_entry_count(), 2);
}

TEST(ExportFiles, ShareGroupMembersAreKeptOnlyWhenUsableHere)
{
    TempDir dir;
    VellumcrestExportShareGroups file;
    // mallory is disabled, ivan has no key, ghost is unknown, "Alice" differs in case.
    file.ShareGroups.push_back(
        ExportGroup("Mixed", true,
                    {{"alice", 1}, {"Alice", 1}, {"ghost", 1}, {"ivan", 499}, {"mallory", 1}, {"zoe", 499}}));
    const std::string path = (dir.path() / "groups.dat").string();
    ASSERT_TRUE(file.StoreToFile(path));
    const std::unique_ptr<vellumcrest_user_info> office = utree::MakeOffice();
    std::unique_ptr<VellumcrestExportShareGroups> read;
    ASSERT_TRUE(VellumcrestExportShareGroups::LoadFromFile(*office, 24, path, read));
    // Unusable members are dropped one by one and the load still succeeds; the two that remain
    // keep their share values.
    EXPECT_TRUE(read->ShareGroups[0]->Members.is_equal(utree::Shares({{"alice", 1}, {"zoe", 499}})));
}

TEST(ExportFiles, DamagedOrForeignFilesAreRefusedWithTheirLogLine)
{
    const std::vector<std::uint8_t> users = ReadBytes(PinnedFile("one_user.dat"));
    const std::vector<std::uint8_t> users_body(users.begin() + 5, users.end());
    // Changes one byte of the body and wraps it again, so that the refusal has to come from
    // reading the content and not from a wrapper that no longer fits.
    const auto with_body_byte = [&](std::size_t index, std::uint8_t value) {
        std::vector<std::uint8_t> body = users_body;
        body[index] = value;
        return envelope(body);
    };
    // This copy and the next are edited as finished files and not wrapped again.
    std::vector<std::uint8_t> flipped = users;
    flipped[20] ^= 0x01;
    std::vector<std::uint8_t> first_byte = users;
    first_byte[0] = 0x02;
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Body index 3 is the last of the four head bytes 98 80 04 02, where the container's version
    // stands, so the case puts 01 in place of 02.
    const Case cases[] = {
        {"empty", {}},
        {"first byte not 0x01", first_byte},
        {"one byte changed", flipped},
        {"container version 1", with_body_byte(3, 0x01)},
        {"record version 1", with_body_byte(9, 0x01)},
        {"record tag 0", envelope(from_hex("98800402"
                                           "01"
                                           "00"
                                           "00"))},
        {"over 0x100000 records", envelope(from_hex("98800402"
                                                    "81804000"
                                                    "00"
                                                    "97800402"))},
        {"ends early", envelope(std::vector<std::uint8_t>(users_body.begin(), users_body.end() - 3))},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / "bad.dat").string();
        // The same file name serves every case; truncation clears what a longer case left behind.
        WriteBytes(path, c.bytes);
        // A fresh capture per case keeps a line logged by an earlier case from passing this one.
        LogCapture log;
        std::unique_ptr<VellumcrestExportUsers> read;
        EXPECT_FALSE(VellumcrestExportUsers::LoadFromFile(path, read));
        // A refused file must leave the result pointer null, so that no half-read list gets out.
        EXPECT_FALSE(read);
        EXPECT_TRUE(log.contains("VellumcrestExportUsers::LoadFromFile: invalid file format"));
    }

    // A users file is no share-groups file.
    LogCapture log;
    const std::unique_ptr<vellumcrest_user_info> office = utree::MakeOffice();
    std::unique_ptr<VellumcrestExportShareGroups> groups;
    EXPECT_FALSE(
        VellumcrestExportShareGroups::LoadFromFile(*office, 24, PinnedFile("one_user.dat").string(), groups));
    EXPECT_TRUE(log.contains("VellumcrestExportShareGroups::LoadFromFile: invalid file format"));

    // A member list out of order would break the list's lookups.
    const std::vector<std::uint8_t> group = ReadBytes(PinnedFile("one_share_group.dat"));
    // The body is edited as hex text, so the wrapper is cut off first and put on again after the
    // edit.
    std::string hex = to_hex(std::vector<std::uint8_t>(group.begin() + 5, group.end()));
    const std::size_t alice = hex.find("0105616c696365ff1f");
    const std::size_t bob = hex.find("0105636172"
                                     "6f6c01");
    // Takes the digits from the first member's entry up to the second's and appends them at the
    // end, so that the names no longer stand in order.
    hex = hex.substr(0, alice) + hex.substr(bob) + hex.substr(alice, bob - alice);
    WriteBytes(dir.path() / "unsorted.dat", envelope(from_hex(hex)));
    EXPECT_FALSE(VellumcrestExportShareGroups::LoadFromFile(*office, 24,
                                                            (dir.path() / "unsorted.dat").string(), groups));
}

TEST(ExportFiles, FileFailuresAreLoggedWithTheSystemText)
{
    TempDir dir;
    LogCapture log;
    std::unique_ptr<VellumcrestExportUsers> read;
    EXPECT_FALSE(VellumcrestExportUsers::LoadFromFile((dir.path() / "missing.dat").string(), read));
    // The line ends in the system's own error text, so the check holds on platforms that word it
    // this way.
    EXPECT_TRUE(
        log.contains("VellumcrestExportUsers::LoadFromFile: open file failed - No such file or directory"));

    VellumcrestExportShareGroups groups = OneGroupFile();
    // Storing creates no missing parent folder.
    EXPECT_FALSE(groups.StoreToFile((dir.path() / "no folder" / "groups.dat").string()));
    EXPECT_TRUE(log.contains(
        "VellumcrestExportShareGroups::StoreToFile: open file failed - No such file or directory"));

    // Writing replaces an existing file.
    const std::filesystem::path path = dir.path() / "replaced.dat";
    // The old content is far longer than the new, so a write that did not cut the file would leave
    // 0x55 bytes behind and fail the comparison.
    WriteBytes(path, std::vector<std::uint8_t>(4096, 0x55));
    ASSERT_TRUE(groups.StoreToFile(path.string()));
    EXPECT_EQ(to_hex(ReadBytes(path)), to_hex(ReadBytes(PinnedFile("one_share_group.dat"))));
}

} // namespace
} // namespace vc::test::exports
