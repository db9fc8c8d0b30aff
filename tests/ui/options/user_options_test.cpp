// The user's options: defaults, change tracking, the trust list, and the
// local part that lives in this machine's profile.
#include "support/ui/front_end_objects.h"
#include "ui/components/profile/profile.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Lower case, without dots and in alphabetical order. The test of an added extension relies on
// "gif" being at index 3.
const Strings kDefaultTrustList = {"avi", "bmp", "doc", "gif", "htm", "html", "jpg", "mp3", "mpeg",
                                   "mpg", "pdf", "ppt", "psd", "rtf", "txt",  "xls", "zip"};

TEST(UserOptions, AFreshObjectHasTheDefaultsAndIsUnchanged)
{
    const COptions options;
    COptions::StoredItems expected;
    // Written out here so that the list is checked against known text and not against whatever
    // StoredItems starts with.
    expected.trust_list = kDefaultTrustList;
    EXPECT_EQ(options.Items(), expected);
    // Holds only while the profile has no saved options, because building an object loads the
    // local part from there.
    EXPECT_EQ(options.Local(), COptions::LocalItems{});
    EXPECT_FALSE(options.IsChanged());
    EXPECT_EQ(options.get_class_tag(), 0xFFFFu);
    EXPECT_EQ(options.get_minimum_class_version(), 9u);
    EXPECT_EQ(options.get_class_version(), 9u);
    // Spot checks of defaults a typo in the item list would change.
    EXPECT_EQ(options.Items().carried_number, 0xFFFFFFFFu);
    EXPECT_EQ(options.Items().automatic_download_limit, 262144u);
    EXPECT_FALSE(options.Items().prefix_forward_lines);
    EXPECT_TRUE(options.Items().carried_flag);
    EXPECT_EQ(options.Items().reconstruction_memory_mb, 16u);
}

// Each case makes one call on a fresh object. A setter given the value already held must leave the
// flag alone, so calling it is not in itself a change.
TEST(UserOptions, OnlyARealChangeSetsTheChangedFlag)
{
    struct Case
    {
        const char* what;
        std::function<void(COptions&)> change;
        bool changed;
    };
    // Text is compared exactly, so one more trailing blank in the forward prefix counts.
    // SetTrustList also tells "AVI" from "avi", while AddTrustedExtension ignores case and finds
    // "PDF" already there. For the local part, a new sound path set through SetChatSoundPath
    // raises the flag, but a value set through SetLocalItem does not.
    const Case cases[] = {
        {"same reply prefix", [](COptions& o) { o.SetReplyPrefix("> "); }, false},
        {"reply prefix in another case", [](COptions& o) { o.SetReplyPrefix("A "); }, true},
        {"forward prefix with a trailing blank", [](COptions& o) { o.SetForwardPrefix(">  "); }, true},
        {"hidden filters as they are", [](COptions& o) { o.SetHiddenFilters({}); }, false},
        {"same trust list", [](COptions& o) { o.SetTrustList(kDefaultTrustList); }, false},
        {"trust list in another case",
         [](COptions& o) {
             Strings list = kDefaultTrustList;
             list[0] = "AVI";
             o.SetTrustList(list);
         },
         true},
        {"PDF is already trusted", [](COptions& o) { o.AddTrustedExtension("PDF"); }, false},
        {"Dwg is new", [](COptions& o) { o.AddTrustedExtension("Dwg"); }, true},
        {"same sound path", [](COptions& o) { o.SetChatSoundPath(""); }, false},
        {"new sound path", [](COptions& o) { o.SetChatSoundPath("/snd/ding.wav"); }, true},
        {"warning flag as it is", [](COptions& o) { o.SetShowWarning(WarningShowFlag::Email, true); }, false},
        {"warning flag cleared", [](COptions& o) { o.SetShowWarning(WarningShowFlag::Email, false); }, true},
        {"same number", [](COptions& o) { o.SetItem(&COptions::StoredItems::idle_minutes, 15u); }, false},
        {"new number", [](COptions& o) { o.SetItem(&COptions::StoredItems::idle_minutes, 16u); }, true},
        {"local value", [](COptions& o) { o.SetLocalItem(&COptions::LocalItems::email_transport, 1); },
         false},
    };
    for (const Case& c : cases) {
        COptions options;
        c.change(options);
        EXPECT_EQ(options.IsChanged(), c.changed) << c.what;
        // A copy carries the flag.
        EXPECT_EQ(COptions(options).IsChanged(), c.changed) << c.what;
    }
}

TEST(UserOptions, HiddenFiltersCompareByPosition)
{
    COptions options;
    options.SetHiddenFilters({204, 107});
    // Clears the flag raised by the first call, so that the next checks show the effect of the
    // later calls alone.
    options.SetChanged(false);
    options.SetHiddenFilters({204, 107});
    EXPECT_FALSE(options.IsChanged());
    // The same two numbers in another order count as a change, and the list is handed back in the
    // order given, not sorted.
    options.SetHiddenFilters({107, 204});
    EXPECT_TRUE(options.IsChanged());
    EXPECT_TRUE(options.IsFilterHidden(204));
    EXPECT_FALSE(options.IsFilterHidden(205));
    std::vector<std::int32_t> hidden;
    options.GetHiddenFilters(hidden);
    EXPECT_EQ(hidden, (std::vector<std::int32_t>{107, 204}));
}

TEST(UserOptions, AnAddedExtensionIsLowerCasedAndSortedIn)
{
    COptions options;
    options.AddTrustedExtension("Dwg");
    Strings expected = kDefaultTrustList;
    expected.insert(expected.begin() + 3, "dwg"); // between "doc" and "gif"
    EXPECT_EQ(options.Items().trust_list, expected);
}

// What counts is the text after the last dot of the last path part, with both kinds of slash
// ending a folder name and case ignored: "archive.tar.zip" is judged by "zip", and "name." has
// nothing to judge. With trusted_types_only off, names without an extension pass too.
TEST(UserOptions, TrustedFileTypes)
{
    struct Case
    {
        const char* name;
        bool trusted_types_only;
        bool trusted;
    };
    const Case cases[] = {
        {"/home/a/Q1.PDF", true, true},
        {"C:\\Reports\\Q1.PDF", true, true},
        {"report.txt", true, true},
        {"/home/dir.v2/readme", true, false}, // the dot is in a folder name
        {"C:\\dir.v2\\readme", true, false},
        {"/home/a/mixed\\dir.v2/readme", true, false},
        {"name.", true, false},
        {"readme", true, false},
        {"", true, false},
        {"setup.exe", true, false},
        {"archive.tar.zip", true, true},
        {"setup.exe", false, true},
        {"readme", false, true},
        {"name.", false, true},
    };
    for (const Case& c : cases) {
        COptions options;
        options.SetItem(&COptions::StoredItems::trusted_types_only, c.trusted_types_only);
        EXPECT_EQ(options.IsTrustedFileType(c.name), c.trusted) << c.name << " " << c.trusted_types_only;
    }
}

// Touches local items only, so comparing Local() afterwards covers everything set here.
void SetLocalPart(COptions& options)
{
    options.SetLocalItem(&COptions::LocalItems::email_transport, 1);
    options.SetLocalItem(&COptions::LocalItems::smtp_server, std::string("mail.example.org"));
    options.SetLocalItem(&COptions::LocalItems::document_sound, false);
    options.SetDocumentSoundPath("/snd/doc.wav");
    options.SetLocalItem(&COptions::LocalItems::message_sound, false);
    options.SetMessageSoundPath("/snd/msg.wav");
    options.SetLocalItem(&COptions::LocalItems::chat_sound, false);
    options.SetChatSoundPath("/snd/chat.wav");
}

// The order matters: the local part is set, shown to be still unsaved, saved by writing, then
// altered in the profile before the same bytes are read back.
TEST(UserOptions, TheLocalPartIsSavedOnWritingAndLoadedOnBuildingAndReading)
{
    COptions written;
    SetLocalPart(written);
    // Kept as a copy to compare with objects built later.
    const COptions::LocalItems local = written.Local();
    EXPECT_EQ(COptions().Local(), COptions::LocalItems{}); // nothing saved yet

    // Writing has two results: the returned bytes and, as a side effect, the local part in the
    // profile. Setting the items did not save them, as the line above shows.
    const std::vector<std::uint8_t> stored = vc::test::write_front_end_object(written);
    EXPECT_EQ(COptions().Local(), local);
    Profile profile;
    EXPECT_EQ(profile.GetProfileInt("User Options", "E-mail Transport", -1), 1);
    // Flags are stored as numbers. The fallback of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(profile.GetProfileInt("User Options", "Chat Use Sound", -1), 0);
    EXPECT_EQ(profile.GetProfileString("User Options", "SMTP Server"), "mail.example.org");

    // Reading takes the profile's values, not the writer's.
    profile.WriteProfileString("User Options", "SMTP Server", "smtp.example.net");
    // The writer had this flag off, so a true after reading can only come from the profile. It
    // also shows that a number other than 1 reads as on.
    profile.WriteProfileInt("User Options", "Message Use Sound", 7);
    const auto read = vc::test::read_front_end_object<COptions>(stored);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Local().smtp_server, "smtp.example.net");
    EXPECT_TRUE(read->Local().message_sound);
    // Not altered since the write, so it is still the path that writing saved.
    EXPECT_EQ(read->Local().chat_sound_path, "/snd/chat.wav");
}

} // namespace
