// The download prompt: the size in bytes or whole kilobytes, the automatic
// answer within the user's download limit, and a command that cannot follow.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "prompt_fixture.h"
#include "support/fatal_cases.h"
#include "ui/documents/prompts/download_and_command_prompt_dialog.h"
#include "ui/documents/prompts/prompt_results.h"

namespace vc::test {
namespace {

// Grouping as an English locale does it, whatever this machine's locale is.
std::string EnglishGrouped(std::int64_t value)
{
    // The grouping string holds the number three, not the character 3: digits are split in threes
    // from the right, so 5242880 becomes 5,242,880.
    return vc::FormatGroupedNumber(value, ",", "\3");
}

using DownloadPromptTest = PromptTest;

// Exactly 1024 is still given in bytes. Above that the division by 1024 drops the remainder, so
// 2047 gives 1 KB and 2048 gives 2 KB. The largest 64-bit size gives 2 to the power 54 less one,
// which fits the signed value the grouping function takes.
TEST_F(DownloadPromptTest, SizeInBytesUpTo1024ThenInWholeKilobytes)
{
    const struct
    {
        std::uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1024, "1,024 bytes"},
        {1025, "1 KB"},
        {2047, "1 KB"},
        {2048, "2 KB"},
        {5ull << 30, "5,242,880 KB"},
        {~0ull, "18,014,398,509,481,983 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadAndCommandPromptDialog::SizeText(c.size, &EnglishGrouped).toStdString(), c.text)
            << c.size;
    // Without a grouping of its own, the user's locale groups.
    EXPECT_EQ(DownloadAndCommandPromptDialog::SizeText(123456).toStdString(), NumberFormat(120) + " KB");
}

TEST_F(DownloadPromptTest, ShowsTheSizeAndTheTextsForSeveralDocuments)
{
    // The first argument selects the plural wording and "worked with" completes the sentence about
    // the documents. The size of 1024 * 1024 bytes becomes 1,024 KB.
    DownloadAndCommandPromptDialog prompt(true, "worked with", "Work", true, central, 1024 * 1024, nullptr,
                                          &EnglishGrouped);
    modal.Expect("Vellumcrest - Download Required")
        .Run([](QWidget* window) {
            EXPECT_EQ(PromptText(window, 0),
                      "You must download these documents before they can be worked with.");
            EXPECT_EQ(PromptText(window, 1), "Do you wish to download now?");
            // Looked up by object name, and asserted because the next line reads through the
            // pointer.
            const auto* size = window->findChild<QLabel*>("downloadSize");
            ASSERT_NE(size, nullptr);
            EXPECT_EQ(size->text().toStdString(), "1,024 KB");
        })
        .Press("Download Only");
    // Downloading without the command has its own result, so the caller can tell it from OK, which
    // also lets the command run.
    EXPECT_EQ(prompt.DoModal(), kIdDownloadOnly);
}

// The prompt answers itself when three things hold together: automatic download is on, the size is
// at most the limit and the command can follow. The last three cases each break one of them, and
// the prompt then has to appear.
TEST_F(DownloadPromptTest, WithinTheAutomaticLimitAnswersOneWithoutShowing)
{
    // Read from the options instead of written as a number, so the cases at and just over the
    // limit follow the default. The 1ull added in the table widens the sum to 64 bits, so it can't
    // wrap.
    const std::uint32_t limit = options().Items().automatic_download_limit;
    const struct
    {
        const char* what;
        bool automatic;
        std::uint64_t size;
        bool possible;
        bool shown;
    } cases[] = {
        {"small", true, 10, true, false},
        {"at the limit", true, limit, true, false},
        {"over the limit", true, limit + 1ull, true, true},
        {"automatic download off", false, 10, true, true},
        {"command cannot follow", true, 10, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every round, since the option would otherwise keep the value from the case
        // before.
        options().SetItem(&COptions::StoredItems::automatic_download, c.automatic);
        DownloadAndCommandPromptDialog prompt(false, "copied", "Copy", c.possible, central, c.size, nullptr);
        if (!c.shown) {
            // No modal window is expected here: DoModal must return OK at once, as though the user
            // had agreed to download and go on.
            EXPECT_EQ(prompt.DoModal(), kPromptOk);
            EXPECT_FALSE(prompt.isVisible());
            continue;
        }
        modal.Expect("Vellumcrest - Download Required")
            .Run([&c](QWidget* window) {
                // The doubled ampersand is Qt's way to write a literal one in a button text; a
                // single one would mark a shortcut key.
                QAbstractButton* download_and_copy = ButtonWithText(window, "Download && Copy");
                ASSERT_NE(download_and_copy, nullptr);
                // A command that cannot follow disables the combined button, which is also why
                // such a download is never answered automatically.
                EXPECT_EQ(download_and_copy->isEnabled(), c.possible);
            })
            .Press("Cancel");
        EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    }
}

// The participle is valid here, so the empty verb alone must stop the constructor. Registry and
// central interface are local because no fixture is running.
void EmptyVerb()
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    StandInCentralInterface central;
    DownloadAndCommandPromptDialog prompt(false, "viewed", "", true, central, 10, nullptr);
}

// The mirror case: a valid verb with an empty participle, which would leave the prompt's sentence
// unfinished.
void EmptyParticiple()
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    StandInCentralInterface central;
    DownloadAndCommandPromptDialog prompt(false, "", "View", true, central, 10, nullptr);
}

// Both cases expect the constructor's name, so the failure has to come from there and not from a
// later DoModal.
TEST(DownloadPromptDeathTest, AnEmptyParticipleOrVerbIsFatal)
{
    const FatalCase cases[] = {
        {"empty verb", EmptyVerb, "DownloadAndCommandPromptDialog::DownloadAndCommandPromptDialog"},
        {"empty participle", EmptyParticiple,
         "DownloadAndCommandPromptDialog::DownloadAndCommandPromptDialog"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test
