// Compound metadata from another client that tries to write outside the root,
// or that does not parse: the restore fails with the reason and nothing
// outside the root changes.
#include "compound_test_support.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using vc::test::compound::Bytes;

// An entry: size, read-only flag, name, terminator.
Bytes entry(std::uint8_t size, const std::string& name, bool terminated = true)
{
    // The size goes out as a single byte, which holds for values below 0x80. A higher value would
    // have its top bit set and be read as the start of a longer varint, so larger sizes are
    // spelled out as raw bytes in the case table.
    Bytes bytes = {size, 0};
    for (char c : name)
        bytes.push_back(static_cast<std::uint8_t>(c));
    if (terminated)
        bytes.push_back(0);
    return bytes;
}

// The defaults, type 2 and version 0, make a header that parses, so a case built with them can
// fail only because of its entries. The wrong-type and wrong-version cases override one value and
// keep a good entry.
Bytes metadata(std::initializer_list<Bytes> entries, std::uint8_t type = 2, std::uint8_t version = 0)
{
    Bytes bytes = {type, version};
    for (const Bytes& e : entries)
        bytes.insert(bytes.end(), e.begin(), e.end());
    return bytes;
}

struct HostileCase
{
    const char* label;
    Bytes metadata;
    const char* reason; // a part of the refusal's reason
};

// The names that break the rules need nothing on disk. The last three cases have well-formed names
// and depend on the links that the test puts into the root, so their reasons are system error
// texts.
std::vector<HostileCase> hostile_cases()
{
    // The name a\..\..\x enters one folder and climbs two, which would land beside the root. In
    // the cut varint, 0x81 and 0x80 both have the top bit set, so another byte is announced where
    // the block ends.
    return {
        {"parent of the root", metadata({entry(1, "..\\x")}), "relative name component"},
        {"absolute local path", metadata({entry(1, "/etc/x")}), "'/' inside"},
        {"absolute stream name", metadata({entry(1, "\\x")}), "empty name component"},
        {"climbs back out", metadata({entry(1, "a\\..\\..\\x")}), "relative name component"},
        {"dot component", metadata({entry(1, ".\\x")}), "relative name component"},
        {"empty component", metadata({entry(1, "a\\\\x")}), "empty name component"},
        {"trailing separator", metadata({entry(1, "a\\")}), "empty name component"},
        {"empty name", metadata({entry(1, "")}), "empty name component"},
        {"slash inside a component", metadata({entry(1, "a/../../x")}), "'/' inside"},
        {"missing terminator", metadata({entry(1, "ok"), entry(1, "x", false)}), "no terminating zero"},
        {"varint past the block", Bytes{2, 0, 0x81, 0x80}, "runs past the metadata"},
        {"flag past the block", Bytes{2, 0, 0x05}, "read-only flag runs past"},
        {"flag neither 0 nor 1", Bytes{2, 0, 0x01, 0x07, 'x', 0}, "neither 0 nor 1"},
        {"sizes overflow",
         Bytes{2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 'a', 0, 0x01, 0, 'b', 0},
         "beyond 64 bits"},
        {"wrong type", metadata({entry(1, "x")}, 3), "illegal metadata type"},
        {"wrong version", metadata({entry(1, "x")}, 2, 1), "illegal version"},
        {"one byte", Bytes{2}, "illegal metadata size"},
        {"no metadata", Bytes{}, "illegal metadata size"},
        {"a good entry before a bad one", metadata({entry(1, "good"), entry(1, "..\\x")}), "entry 1"},
        {"a link in the root pointing out", metadata({entry(1, "out\\x")}), "Not a directory"},
        {"a link in the root as the file", metadata({entry(1, "out")}), "File exists"},
        {"a link below a made folder", metadata({entry(1, "sub\\x"), entry(1, "sub\\out\\y")}),
         "Not a directory"},
    };
}

TEST(CompoundHostileMetadata, RestoreFailsAndNothingOutsideTheRootChanges)
{
    for (const HostileCase& c : hostile_cases()) {
        SCOPED_TRACE(c.label);
        vc::test::TempDir dir;
        const fs::path root = dir / "root";
        // A sibling of the root, so a write through the link shows up here, while ..\x would show
        // up as dir / "x".
        const fs::path outside = dir / "outside";
        fs::create_directories(root);
        fs::create_directories(outside);
        fs::create_directory_symlink(outside, root / "out");
        // Chosen by label, so renaming the case in the table would silently drop this setup. Its
        // first entry, sub\x, is valid, and the second runs into the link.
        if (std::string(c.label) == "a link below a made folder")
            fs::create_directories(root / "sub"), fs::create_directory_symlink(outside, root / "sub/out");

        vc::test::LogCapture log;
        CompoundFileOutputStream output(false, {}, root.string());
        // Eight bytes are more than the one or two that most cases declare, so a refusal cannot be
        // put down to missing content.
        const Bytes content(8, 'z');
        EXPECT_FALSE(vc::test::compound::restore(output, c.metadata, content, 3));
        EXPECT_NE(output.failure().reason().find(c.reason), std::string::npos) << output.failure().reason();
        EXPECT_FALSE(log.messages().empty());
        // Later calls keep failing; nothing is written.
        EXPECT_FALSE(output.AppendData(content.data(), 1, true));
        EXPECT_FALSE(output.SetEndOfData());

        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_FALSE(fs::exists(dir / "x"));
        EXPECT_TRUE(fs::is_symlink(root / "out"));
        // Covers the cases where a good entry precedes the bad one: no file made for it may
        // remain. symlink_status looks at the link itself, so the planted links do not count as
        // files.
        for (const std::string& name : vc::test::compound::tree_of(root))
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(root / name))) << name;
    }
}

} // namespace
