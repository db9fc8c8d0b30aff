// Archive and Print: the RTF file of the chosen messages (a known answer,
// read back by the RTF reader), what becomes of a partial file, which
// messages an archive takes, and what Print does online and offline.
#include "system_messages_fixture.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "support/log_to_stderr.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/rtf/rtf_reader.h"
#include "ui/messages/controller/message_archive_rtf.h"

#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using namespace system_messages_fixture;

// Kept apart from ::testing::Test so that the table-driven tests can build a fresh bench for each
// case, while MsgArchive adds the test base for TEST_F. Call TwoMessages on the bench that runs
// the test: besides returning the messages it fills that bench's words_of.
class ArchiveBench : public SystemMessagesFixture
{
public:
    // bob's message to alice, unread, marked, flagged with a note; alice's own
    // to bob and carol, whose unread mark does not count.
    std::map<std::int64_t, MsgSpec> TwoMessages()
    {
        MsgSpec received;
        received.marked = true;
        received.unread = true;
        received.flag = 2;
        MsgSpec own = Own({"bob", "carol"});
        own.unread = true;
        own.create_time = 200;
        // The text holds what RTF has to escape: braces, a backslash, a two-byte UTF-8 letter and
        // a CR LF pair. The note has braces too, since it goes through the same escaping.
        words_of[5] = {"Figures", "Braces {x}, a backslash \\ and caf\xC3\xA9\r\nSecond line", "Call {bob}"};
        words_of[9] = {"Re: Figures", "Thanks.", ""};
        return {{5, received}, {9, own}};
    }
    QString ArchivePath() const { return archive_root() + "one.rtf"; }
};

class MsgArchive : public ArchiveBench, public ::testing::Test
{
};

TEST_F(MsgArchive, TwoMessagesMakeTheKnownFileThatTheReaderReadsBack)
{
    ASSERT_TRUE(Begin(TwoMessages()));
    ASSERT_TRUE(sys.CreateArchiveFile(ArchivePath(), {5, 9}));

    const std::string expected = std::string(vc::messages::kArchiveHead) +
                                 "<VELLUMCREST MESSAGE>\\par\r\n"
                                 "From: Full bob (bob)\\par\r\n"
                                 "Sent: " +
                                 LongDateTimeFormat(100) +
                                 "\\par\r\n"
                                 "To: Full alice (alice)\\par\r\n"
                                 "Subject: Figures\\par\r\n"
                                 "Marked as deleted\\par\r\n"
                                 "Unread\\par\r\n"
                                 "Flagged: Call \\{bob\\}\\par\r\n"
                                 "\\par\r\n"
                                 "Braces \\{x\\}, a backslash \\\\ and caf\\u233?\\par\r\n"
                                 "Second line\\par\r\n"
                                 "</VELLUMCREST MESSAGE>\\par\r\n"
                                 "\\par\r\n"
                                 "<VELLUMCREST MESSAGE>\\par\r\n"
                                 "From: Full alice (alice)\\par\r\n"
                                 "Sent: " +
                                 LongDateTimeFormat(200) +
                                 "\\par\r\n"
                                 "To: Full bob (bob); Full carol (carol)\\par\r\n"
                                 "Subject: Re: Figures\\par\r\n"
                                 "\\par\r\n"
                                 "Thanks.\\par\r\n"
                                 "</VELLUMCREST MESSAGE>\\par\r\n"
                                 "\\par\r\n"
                                 "}";
    const std::string written = ReadFile(ArchivePath().toStdString());
    EXPECT_EQ(written, expected);
    // The archive is clear text, so group and others must have no access; masking with perms::all
    // compares every permission bit, not just the owner's.
    EXPECT_EQ(std::filesystem::status(ArchivePath().toStdString()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Reading back undoes the escapes, and each \par comes back as a single line feed, so the CR
    // of the original body is gone.
    const std::string text = ReadRtf(written).document.PlainText();
    EXPECT_NE(text.find("Braces {x}, a backslash \\ and caf\xC3\xA9\nSecond line"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Flagged: Call {bob}"), std::string::npos) << text;
}

TEST_F(MsgArchive, EqualIdsAreWrittenTwiceAndIdsOutOfOrderAreFatal)
{
    ASSERT_TRUE(Begin(TwoMessages()));
    // The id order may repeat but not fall: 5, 5 is accepted and 9, 5 ends the process. The first
    // and last hit of the subject differ only if it was written at least twice.
    ASSERT_TRUE(sys.CreateArchiveFile(ArchivePath(), {5, 5}));
    const std::string written = ReadFile(ArchivePath().toStdString());
    EXPECT_NE(written.find("Subject: Figures"), written.rfind("Subject: Figures"));

    // The statement runs in a child process, so the log has to be sent to stderr inside it for the
    // expected text to be matched there.
    EXPECT_EXIT(
        {
            log_to_stderr();
            sys.CreateArchiveFile(ArchivePath(), {9, 5});
        },
        ::testing::ExitedWithCode(255), "Function: CMsgInterface::CreateArchiveFile");
}

// A file that is not finished holds clear text of messages: it goes at once.
TEST(MsgArchiveFile, AnUnfinishedArchiveLeavesNoFile)
{
    struct Case
    {
        const char* what;
        std::function<void(ArchiveBench&)> arrange;
        bool box;
    };
    // The failing write is picked by its count. Going by the case names, write 3 is the second
    // message and write 4 the closing brace, after the head and the first message. A vanished
    // message or a refused look-up ends the archive without a box; a failed write shows one.
    const Case cases[] = {
        {"the second message vanished", [](ArchiveBench& f) { f.msgs.erase(9); }, false},
        {"a name look-up was refused",
         [](ArchiveBench& f) { f.harness.engine.script.failing_calls.insert("lookup_username"); }, false},
        {"the second block's write failed",
         [](ArchiveBench& f) { f.files->fail_at(3, kOpWrite, FaultAction::error, ENOSPC); }, true},
        {"the closing brace's write failed",
         [](ArchiveBench& f) { f.files->fail_at(4, kOpWrite, FaultAction::error, ENOSPC); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBench f;
        ASSERT_TRUE(f.Begin(f.TwoMessages()));
        c.arrange(f);
        if (c.box)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_FALSE(f.sys.CreateArchiveFile(f.ArchivePath(), {5, 9}));
        EXPECT_TRUE(f.ArchiveFiles().empty());
        // One entry with the archive's path shows that the partial file went through secure
        // deletion, exactly once.
        EXPECT_EQ(f.securely_deleted, std::vector<QString>{f.ArchivePath()});
        ASSERT_EQ(f.harness.prompter.asked().size(), c.box ? 1u : 0u);
        if (c.box)
            EXPECT_EQ(f.harness.prompter.asked().back().text,
                      "Failed to write to file. Archive cannot proceed.");
    }
}

TEST_F(MsgArchive, AVanishedMessageLeavesEveryFilter)
{
    ASSERT_TRUE(Begin(TwoMessages()));
    // Without this check the empty result at the end could also mean that message 9 was never in a
    // filter.
    ASSERT_FALSE(FiltersOf(9).empty());
    msgs.erase(9);
    EXPECT_FALSE(sys.CreateArchiveFile(ArchivePath(), {5, 9}));
    EXPECT_TRUE(FiltersOf(9).empty());
}

TEST(MsgArchiveFile, TheChoiceDecidesWhichMessagesAreStoredAsTheArchive)
{
    struct Case
    {
        const char* what;
        int answer;
        bool tree_focused;
        std::vector<std::int64_t> selected;
        bool offered_selection;
        std::vector<std::string> subjects;
    };
    const Case cases[] = {
        {"selected rows, sorted", 1399, false, {9, 5}, true, {"Figures", "Re: Figures"}},
        {"one selected row", 1399, false, {9}, true, {"Re: Figures"}},
        {"the focused tree takes the whole filter", 1399, true, {9}, true, {"Figures"}},
        {"all messages", 1174, false, {9}, true, {"Figures", "Re: Figures"}},
        {"all messages, nothing selected", 1174, false, {}, false, {"Figures", "Re: Figures"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBench f;
        ASSERT_TRUE(f.Begin(f.TwoMessages()));
        // Of the two messages just 5 is marked, so the Deleted filter holds a different set from
        // the selected row 9 and from all messages. That is how the focused-tree case can tell the
        // three sources apart: it expects Figures although 9 is selected.
        f.sys.SetFilter(CMsgInterface::kDeleted, true);
        f.pane.selected = c.selected;
        if (c.tree_focused) {
            f.tree.show();
            f.tree.activateWindow();
            f.tree.setFocus();
            // Focus needs an active window. If it were missing, the case would run as if the list
            // had the focus and compare the wrong set.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f.tree) && f.tree.HasFocus());
        }
        f.archive_answer = c.answer;
        // Drops what the set-up recorded, so that the comparison below sees the calls of
        // ArchiveMessages alone.
        f.documents.ClearCalls();
        // The result follows the documents area's answer, so false here does not mean that no file
        // was written; the file is checked below.
        EXPECT_FALSE(f.sys.ArchiveMessages()) << "the fake documents area answers false";
        ASSERT_EQ(f.archive_offered_selection.size(), 1u);
        EXPECT_EQ(f.archive_offered_selection.back(), c.offered_selection);
        ASSERT_EQ(f.documents.calls(), std::vector<std::string>{"CreateMessageArchive"});
        const std::vector<std::string> written = f.ArchiveFiles();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_TRUE(written[0].ends_with("/Vellumcrest Message Archive.rtf"));
        const std::string file = ArchiveBench::ReadFile(written[0]);
        std::vector<std::string> subjects;
        // The label is 9 characters long, so the subject starts at at + 9 and runs to the next
        // \par. For "Subject: Figures\par" at 0, \par is at 16 and the length is 16 - 0 - 9 = 7.
        // The selection 9, 5 comes out as 5, 9, the rising order that CreateArchiveFile insists
        // on.
        for (std::size_t at = file.find("Subject: "); at != std::string::npos;
             at = file.find("Subject: ", at + 1))
            subjects.push_back(file.substr(at + 9, file.find("\\par", at) - at - 9));
        EXPECT_EQ(subjects, c.subjects);
    }
}

TEST_F(MsgArchive, NothingToArchiveMakesNoFile)
{
    ASSERT_TRUE(Begin({}));
    harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(sys.ArchiveMessages());
    ASSERT_EQ(harness.prompter.asked().size(), 1u);
    EXPECT_EQ(harness.prompter.asked().back().text, "There are no messages to archive.");
    EXPECT_TRUE(ArchiveFiles().empty());
    EXPECT_FALSE(documents.Called("CreateMessageArchive"));
}

TEST_F(MsgArchive, ACancelledChoiceMakesNoFile)
{
    ASSERT_TRUE(Begin(TwoMessages()));
    // This answer matches neither of the two choices used above and is taken as a cancel.
    archive_answer = 2;
    EXPECT_FALSE(sys.ArchiveMessages());
    EXPECT_TRUE(ArchiveFiles().empty());
    EXPECT_FALSE(documents.Called("CreateMessageArchive"));
}

TEST_F(MsgArchive, PrintWorksOfflineAfterTheWarningAndArchiveDoesNot)
{
    PopupRegistry registry;
    const ScopedPopupRegistry installed{registry};
    ASSERT_TRUE(BeginOffline(TwoMessages()));
    pane.selected = {9, 5};

    EXPECT_FALSE(sys.ArchiveMessages());
    EXPECT_TRUE(archive_offered_selection.empty()) << "Archive asks nothing offline";

    // Cancelling the warning does not stop the print.
    std::vector<bool> launched_when_warned;
    // The handler runs while the warning is open and notes whether anything was launched by then.
    // A result of exactly one false proves two things: the warning came once, and it came before
    // the launch.
    harness.modal.Expect().Run([&](QWidget* modal) {
        launched_when_warned.push_back(!launcher.opened().empty());
        qobject_cast<QDialog*>(modal)->reject();
    });
    EXPECT_TRUE(sys.LaunchArchive());
    EXPECT_EQ(launched_when_warned, std::vector<bool>{false});
    ASSERT_EQ(launcher.opened().size(), 1u);
    const std::string printed = launcher.opened()[0].toLocalFile().toStdString();
    EXPECT_TRUE(printed.ends_with("/Vellumcrest Message Archive.rtf"));
    const std::string file = ReadFile(printed);
    // The rows were selected as 9, 5, so Figures standing first shows that printing sorts the ids
    // as archiving does.
    EXPECT_LT(file.find("Subject: Figures"), file.find("Subject: Re: Figures"));
}

TEST_F(MsgArchive, APrintNoApplicationTakesIsReported)
{
    PopupRegistry registry;
    const ScopedPopupRegistry installed{registry};
    ASSERT_TRUE(Begin(TwoMessages()));
    pane.selected = {5};
    // The launch itself is made to fail, after the warning has been accepted, so the failure box
    // comes on top of the warning and the call answers false.
    launcher.Answer(LaunchOutcome::NoApplication(QStringLiteral("no RTF application")));
    harness.modal.Expect().Run([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
    harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(sys.LaunchArchive());
    EXPECT_EQ(harness.prompter.asked().back().text, "Unable to open native application for RTF file.");
}

} // namespace
} // namespace vc::test
