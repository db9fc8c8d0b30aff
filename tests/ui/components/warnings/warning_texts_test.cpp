// The built-in texts: loaded byte for byte, readable, titled; and the policy
// that decides which text a warning shows.
#include "ui/components/rtf/rtf_text_document.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/components/warnings/load_rtf.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/components/warnings/warning_text_view.h"

#include <QFile>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the built-in texts from the raw bytes up: LoadRTF against the file on disk, then each
// kind's title, resource id and rendered text. After that it covers how a policy picks between a
// custom text and the built-in one, and the brace check that tells well-formed RTF from damaged
// RTF. The tables are indexed by the numeric value of a kind or flag, so their order has to follow
// those constants.
TEST(LoadRtf, CopiesTheResourceByteForByte)
{
    QFile fixture(BuiltInTextPath(4110, "TEST"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray expected = fixture.readAll();

    // The old content shows that LoadRTF replaces the string and does not append to it.
    std::string text = "left over";
    LoadRTF(4110, "TEST", text);
    ASSERT_EQ(text.size(), 4110u);
    EXPECT_EQ(text, expected.toStdString());
    // Line ends, a zero byte and bytes above 0x7F come through untouched.
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // The length is spelled out because the literal begins with a zero byte, and a string built
    // from the pointer alone would be empty.
    EXPECT_EQ(text.substr(text.size() - 5), std::string("\x00\xff\xfe\x80}", 5));
}

TEST(BuiltInTexts, EveryKindHasAReadableTitledText)
{
    // A kind added without a title here leaves a null pointer in the last slot, so both tables
    // have to grow together with kWarningKindCount.
    const char* const titles[kWarningKindCount] = {
        "Vellumcrest - Edit Warning",
        "Vellumcrest - View Warning",
        "Vellumcrest - Import Warning",
        "Vellumcrest - Export Warning",
        "Vellumcrest - Work Warning",
        "Vellumcrest - Secure Delete Warning",
        "Vellumcrest - Trust List Warning",
        "Vellumcrest - Key Generation Warning",
        "Vellumcrest - Key Recovery Warning",
        "Vellumcrest - Account Recovery Threshold Warning",
        "Vellumcrest - Database Path Warning",
        "Vellumcrest - Key Trust Warning",
        "Vellumcrest - Remember Password Warning",
        "Vellumcrest - Email Warning",
        "Vellumcrest - Password Read Me",
        "Vellumcrest - Password Reset Read Me",
        "Vellumcrest - Account Recovery Read Me",
        "Vellumcrest - Login Warning",
    };
    const int ids[kWarningKindCount] = {64,  104, 66,  65,  159, 67, 70,  71, 226,
                                        231, 152, 155, 162, 216, 63, 225, 59, 405};
    for (int kind = 0; kind < kWarningKindCount; ++kind) {
        QWidget dialog;
        SetWindowTitleText(dialog, kind);
        EXPECT_EQ(dialog.windowTitle().toStdString(), titles[kind]);
        EXPECT_EQ(WarningTextResourceId(kind), ids[kind]);

        std::string bytes;
        COfficeOptions().GetWarningText(kind, bytes);
        // Balanced groups alone are not enough: the text must also be read to its end without
        // truncated or flattened parts.
        EXPECT_TRUE(RtfGroupsWellFormed(bytes)) << "kind " << kind;
        QTextDocument document;
        const RtfReadResult read = ReadRtfIntoDocument(bytes, document);
        EXPECT_FALSE(read.truncated || read.flattened_groups > 0) << "kind " << kind;
        const QString text = document.toPlainText();
        EXPECT_GT(text.size(), 300) << "kind " << kind;
        // This range test relies on the three read-me kinds having consecutive numbers.
        const bool read_me = kind >= kWarningPasswordReadMe && kind <= kWarningAccountRecoveryReadMe;
        // One comparison covers both directions: warnings must begin with the heading, and read-me
        // texts must not.
        EXPECT_EQ(text.startsWith("WARNING!\n"), !read_me)
            << "kind " << kind << ": " << text.left(40).toStdString();
    }
}

TEST(OfficePolicy, CustomTextsReplaceTheBuiltInOnesAndTheDefaultPolicyFillsIn)
{
    StandInCentralInterface central;
    const COfficeOptions& built_in = central.GetOfficeOptions();
    // Comparing addresses shows that with no policy loaded the central interface hands out the
    // default object itself, not an equal copy.
    EXPECT_EQ(&built_in, &CCentralInterface::DefaultOfficeOptions());
    EXPECT_TRUE(built_in.GetAllowSuppression());
    // The built-in policy is a default-constructed one: no login banner
    // unless an office asks for it, keys live 24 months.
    EXPECT_FALSE(built_in.GetDisplayLoginWarning());
    EXPECT_EQ(built_in.GetKeyExpiryMonths(), 24);

    COfficeOptions policy;
    // A negative number of months has to come back unchanged, neither clamped nor replaced by the
    // default of 24.
    policy.SetKeyExpiryMonths(-1);
    policy.SetCustomWarningText(kWarningEmail, "Mail nothing.");
    central.LoadOfficeOptions(policy);
    EXPECT_EQ(central.GetOfficeOptions().GetKeyExpiryMonths(), -1);

    std::string custom;
    std::string other;
    std::string expected_other;
    central.GetOfficeOptions().GetWarningText(kWarningEmail, custom);
    central.GetOfficeOptions().GetWarningText(kWarningExport, other);
    // 65 is the resource id of the export text. The loaded policy customises only the email kind,
    // so export must still give these bytes.
    LoadRTF(65, expected_other);
    EXPECT_EQ(custom, "Mail nothing.");
    EXPECT_EQ(other, expected_other);
}

TEST(OfficePolicy, ShowFlagLabelsFollowTheOptionsPageOrder)
{
    const char* const labels[kWarningShowFlagCount] = {
        "Show Edit Warning",
        "Show View Warning",
        "Show Import Warning",
        "Show Export Warning",
        "Show Work Warning",
        "Show Secure Delete Warning",
        "Show Key Trust Level Warning",
        "Show Email Warning",
    };
    // The index is cast straight to the enum, so reordering WarningShowFlag breaks this test even
    // if each label still fits its flag.
    for (std::size_t i = 0; i < kWarningShowFlagCount; ++i)
        EXPECT_STREQ(WarningShowFlagLabel(static_cast<WarningShowFlag>(i)), labels[i]);
}

TEST(RtfGroups, WellFormedOnlyWhenTheOutermostGroupClosesAtTheEnd)
{
    struct Case
    {
        std::string bytes;
        bool well_formed;
    };
    // In the third row \bin3 takes the next three braces as raw data and the fourth closes the
    // group. \bin99 asks for more bytes than are left. A line end may follow the last brace, but
    // other text may not.
    const Case cases[] = {
        {"{\\rtf1 plain}", true},
        {"{\\rtf1 {\\b bold} \\{ escaped \\} braces}\r\n", true},
        {"{\\rtf1 data \\bin3 }}}}", true},
        {"{\\rtf1 unclosed {\\b group}", false},
        {"{\\rtf1 closed} and a tail", false},
        {"{\\rtf1 too many}}", false},
        {"{\\rtf1 \\bin99 short}", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtfGroupsWellFormed(c.bytes), c.well_formed) << c.bytes;
}

} // namespace
