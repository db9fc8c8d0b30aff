// The per-document enable word: one row per document state, online and
// offline, and the offline reduction on its own.
#include "doc_enabling_fixture.h"

#include "support/fatal_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vc::test::doc_enable_word_test {
namespace {

using doc_enabling_fixture::CodesOf;
using doc_enabling_fixture::DocumentFacts;
using doc_enabling_fixture::EnablingFixture;
using doc_enabling_fixture::Word;
using C = DocCommand;

// What an idle document nobody holds allows online, with every permission.
const std::uint64_t kIdleOnline = Word({C::WorkWithLatest,
                                        C::Edit,
                                        C::Properties,
                                        C::Versions,
                                        C::Sharing,
                                        C::Audit,
                                        C::Notes,
                                        C::Tasks,
                                        C::View,
                                        C::Export,
                                        C::ExportToOffice,
                                        C::Archive,
                                        C::RemoveLocalCopy,
                                        C::EditWith,
                                        C::ViewWith,
                                        C::SendEmailNotification,
                                        C::CheckOut,
                                        C::Flag,
                                        C::Delete,
                                        C::Move,
                                        C::Copy,
                                        C::Email});
// The commands that need a complete version and no transfer running.
const std::uint64_t kIdleOnly = Word(
    {C::WorkWithLatest, C::View, C::ViewWith, C::Export, C::ExportToOffice, C::Archive, C::Copy, C::Email});
// Both editing commands are switched together in the expected words of this file, so they share
// one mask.
const std::uint64_t kEdit = Word({C::Edit, C::EditWith});

// A work entry for the document before its word is computed.
enum class Work { None, ReadOnly, CheckedOut };

// The expected value is the whole word, not a few bits, so a command that is wrongly allowed fails
// a row just as a missing one does.
struct WordCase
{
    const char* what;
    DocumentFacts facts;
    Work work;
    bool with_permissions;
    std::uint64_t expected;
};

class EnableWord : public EnablingFixture
{
public:
    // Every case gets its own document, starting at id 101, so that permissions and work entries
    // of one row cannot reach the next. The permissions and the entry must be in place before
    // WordOf runs, because the word is computed from them at that moment.
    void CheckWords(std::initializer_list<WordCase> cases)
    {
        std::int64_t id = 100;
        for (const WordCase& c : cases) {
            ++id;
            Know(id, c.with_permissions);
            // Both kinds of work add an entry and differ only in the checked-out flag. Document
            // 101 would get a work file named 101.txt.
            if (c.work != Work::None)
                state.AddWork(id, 1, c.work == Work::CheckedOut, "$*work*$\\" + std::to_string(id) + ".txt",
                              {});
            const std::uint64_t word = WordOf(id, c.facts);
            // On failure both words are also printed as command codes, since the raw numbers say
            // little about which command differs.
            EXPECT_EQ(word, c.expected)
                << c.what << ": got " << CodesOf(word) << "expected " << CodesOf(c.expected);
        }
    }
};

TEST_F(EnableWord, OnlineEachDocumentStateAllowsItsCommands)
{
    ASSERT_TRUE(StartSession());
    // These facts are built outside the table because several rows use them or extend them.
    DocumentFacts locally{};
    locally.locked_locally = true;
    DocumentFacts remotely{};
    remotely.locked_remotely = true;
    DocumentFacts hidden_remotely = remotely;
    hidden_remotely.hidden = true;
    // Each row starts from the idle word and adds or removes bits. A local lock, for example, adds
    // CheckIn, UndoCheckOut and LockInformation, and removes View, ViewWith and CheckOut, while
    // Edit stays. With a checked-out work entry as well, RemoveLocalCopy and Move go too. The rows
    // with a work entry show that CompareChanges depends on the name: a.TXT gets it in spite of
    // its capitals, README does not, and neither does a.txt while it is synchronizing.
    CheckWords({
        {"idle", {}, Work::None, true, kIdleOnline},
        {"synchronizing",
         {.synchronizing = true},
         Work::None,
         true,
         kIdleOnline & ~kIdleOnly & ~kEdit & ~CommandBit(C::RemoveLocalCopy)},
        {"uploading",
         {.uploading = true},
         Work::None,
         true,
         kIdleOnline & ~kIdleOnly & ~kEdit & ~CommandBit(C::RemoveLocalCopy)},
        {"no complete version", {.last_complete_version = 0}, Work::None, true, kIdleOnline & ~kIdleOnly},
        {"an incomplete version", {.incomplete_version = true}, Work::None, true, kIdleOnline & ~kEdit},
        {"another member's upload pending and nothing held here",
         {.incomplete_version = true, .held_size = 0},
         Work::None,
         true,
         kIdleOnline & ~kEdit & ~CommandBit(C::RemoveLocalCopy)},
        {"not every version held here",
         {.unsynchronized = true, .unsynchronized_size = 100},
         Work::None,
         true,
         (kIdleOnline | CommandBit(C::Download)) & ~CommandBit(C::RemoveLocalCopy)},
        {"locked locally", locally, Work::None, true,
         (kIdleOnline | Word({C::CheckIn, C::UndoCheckOut, C::LockInformation})) &
             ~Word({C::View, C::ViewWith, C::CheckOut})},
        {"locked remotely", remotely, Work::None, true,
         (kIdleOnline | CommandBit(C::LockInformation)) & ~kEdit & ~Word({C::CheckOut, C::Move})},
        {"without the permissions",
         {},
         Work::None,
         false,
         kIdleOnline & ~kEdit & ~Word({C::CheckOut, C::Move})},
        {"hidden", {.hidden = true}, Work::None, true, kIdleOnline | CommandBit(C::RestoreDeletedDocument)},
        {"hidden and locked remotely, no delete right", hidden_remotely, Work::None, true,
         (kIdleOnline | Word({C::LockInformation, C::RestoreDeletedDocument})) & ~kEdit &
             ~Word({C::CheckOut, C::Move, C::Delete})},
        {"flagged", {.flag_colour = VellumcrestDocumentPrivateData::kRed}, Work::None, true, kIdleOnline},
        {"a read-only work entry",
         {},
         Work::ReadOnly,
         true,
         (kIdleOnline | CommandBit(C::ClearWorkFiles)) & ~CommandBit(C::RemoveLocalCopy)},
        {"a checked-out work entry", locally, Work::CheckedOut, true,
         (kIdleOnline | Word({C::CheckIn, C::UndoCheckOut, C::LockInformation})) &
             ~Word({C::View, C::ViewWith, C::CheckOut, C::RemoveLocalCopy, C::Move})},
        {"a.TXT with a work entry",
         {.name = "a.TXT"},
         Work::ReadOnly,
         true,
         (kIdleOnline | Word({C::ClearWorkFiles, C::CompareChanges})) & ~CommandBit(C::RemoveLocalCopy)},
        {"README with a work entry",
         {.name = "README"},
         Work::ReadOnly,
         true,
         (kIdleOnline | CommandBit(C::ClearWorkFiles)) & ~CommandBit(C::RemoveLocalCopy)},
        {"a.TXT without a work entry", {.name = "a.TXT"}, Work::None, true, kIdleOnline},
        {"a.txt with a work entry while synchronizing",
         {.synchronizing = true, .name = "a.txt"},
         Work::ReadOnly,
         true,
         (kIdleOnline | CommandBit(C::ClearWorkFiles)) & ~kIdleOnly & ~kEdit &
             ~CommandBit(C::RemoveLocalCopy)},
    });
}

// The right and the remote lock are tried separately: document 1 has both, document 2 only the
// right, document 3 only the lock. Just the first may be overridden.
TEST_F(EnableWord, OverrideNeedsTheRightAndARemoteLock)
{
    ASSERT_TRUE(StartSession());
    Know(1);
    Know(2);
    Grant("can_override_object_lock", 1);
    Grant("can_override_object_lock", 2);
    DocumentFacts remotely{};
    remotely.locked_remotely = true;
    EXPECT_NE(WordOf(1, remotely) & CommandBit(C::OverrideCheckOut), 0u);
    EXPECT_EQ(WordOf(2, {}) & CommandBit(C::OverrideCheckOut), 0u) << "no lock to override";
    Know(3);
    EXPECT_EQ(WordOf(3, remotely) & CommandBit(C::OverrideCheckOut), 0u) << "no right";
    Know(4);
    Grant("can_delete_object", 4);
    // The shared facts are changed here, so this step has to stay after the checks on documents 1
    // and 3. Hidden and remotely locked normally costs the Delete command, as a row of the online
    // table shows; the granted right brings it back.
    remotely.hidden = true;
    EXPECT_NE(WordOf(4, remotely) & CommandBit(C::Delete), 0u) << "a hidden document with the delete right";
}

TEST_F(EnableWord, MarkAsReadFollowsTheTrulyUnreadFilterOnline)
{
    ASSERT_TRUE(StartSession());
    Know(7);
    // The document must be in the filter before its word is computed. Document 8 is otherwise set
    // up alike and differs only in not being there.
    tree.view.AddObjIDtoFilter(111, 7);
    EXPECT_NE(WordOf(7, {}) & CommandBit(C::MarkAsRead), 0u);
    Know(8);
    EXPECT_EQ(WordOf(8, {}) & CommandBit(C::MarkAsRead), 0u);
}

TEST_F(EnableWord, ANewWordReplacesTheOldOne)
{
    ASSERT_TRUE(StartSession());
    Know(5);
    EXPECT_EQ(WordOf(5, {}), kIdleOnline);
    DocumentFacts synchronizing{};
    synchronizing.synchronizing = true;
    // The same document is computed twice. If the second word were merged into the first instead
    // of replacing it, the commands of the idle state would still be set.
    EXPECT_EQ(WordOf(5, synchronizing) & kIdleOnly, 0u);
}

// Offline: what the office must take part in is off, Edit only for a
// document checked out before and wholly held here, Flag only when flagged.
const std::uint64_t kIdleOffline =
    Word({C::WorkWithLatest, C::Properties, C::Versions, C::Sharing, C::Audit, C::Notes, C::Tasks, C::View,
          C::Export, C::ExportToOffice, C::Archive, C::RemoveLocalCopy, C::ViewWith, C::SendEmailNotification,
          C::Email});

TEST_F(EnableWord, OfflineOnlyWhatNeedsNoOfficeStays)
{
    ASSERT_TRUE(harness.StartOffline());
    DocumentFacts checked_out{};
    checked_out.locked_locally = true;
    // Differs from the facts above only in a missing version, which is what costs the document
    // Edit and EditWith.
    DocumentFacts checked_out_partly = checked_out;
    checked_out_partly.unsynchronized = true;
    DocumentFacts remotely{};
    remotely.locked_remotely = true;
    remotely.hidden = true;
    // The lock still adds LockInformation and removes View and ViewWith as it does online, but
    // CheckIn and UndoCheckOut are not added, because they need the office.
    const std::uint64_t locked_here =
        (kIdleOffline | CommandBit(C::LockInformation)) & ~Word({C::View, C::ViewWith});
    // Several rows show commands that the same state would add online and that stay off here: the
    // hidden document gets no RestoreDeletedDocument, and the unsynchronized one gets no Download.
    // The remote lock contributes only LockInformation.
    CheckWords({
        {"idle", {}, Work::None, true, kIdleOffline},
        {"checked out before and wholly held", checked_out, Work::CheckedOut, true,
         (locked_here | kEdit) & ~CommandBit(C::RemoveLocalCopy)},
        {"checked out before, a version missing", checked_out_partly, Work::CheckedOut, true,
         locked_here & ~CommandBit(C::RemoveLocalCopy)},
        {"flagged",
         {.flag_colour = VellumcrestDocumentPrivateData::kBlue},
         Work::None,
         true,
         kIdleOffline | CommandBit(C::Flag)},
        {"hidden and locked remotely", remotely, Work::None, true,
         kIdleOffline | CommandBit(C::LockInformation)},
        {"unsynchronized", {.unsynchronized = true}, Work::None, true, kIdleOffline},
    });
}

TEST_F(EnableWord, OfflineReductionOfWordsWithoutInformationReadsTheDocumentsTogether)
{
    ASSERT_TRUE(harness.StartOffline());
    // Starting with every bit set makes the result show exactly which commands the reduction takes
    // away, whatever a real document would have allowed.
    constexpr std::uint64_t kEverything = kEnableWordMask;
    const std::uint64_t online_only =
        Word({C::MarkAsRead, C::Download, C::CheckOut, C::CheckIn, C::UndoCheckOut, C::OverrideCheckOut,
              C::Delete, C::RestoreDeletedDocument, C::Move});

    // Document 1 is locked here and complete, 2 is not locked, 4 is locked but lacks a version,
    // and 3 is never made known, so it plays the vanished one.
    Know(1);
    harness.engine.script.locally_locked_objects.insert(1);
    Know(2);
    Know(4);
    harness.engine.script.locally_locked_objects.insert(4);
    harness.engine.script.unsynchronized_objects.insert(4);
    // The setup may have called the engine too, so the record is emptied here and the counts at
    // the end cover the reduction alone.
    harness.engine.ClearCalls();
    // Words and ids belong together by position, so the list of words needs one entry for each id:
    // the third word is that of document 3.
    std::vector<std::uint64_t> words(4, kEverything);
    doc.ConvertOnlineToOfflineEnabledStatus({1, 2, 3, 4}, words);
    EXPECT_EQ(words[0], kEverything & ~online_only) << "locked here and held: Edit stays";
    EXPECT_EQ(words[1], kEverything & ~online_only & ~kEdit);
    // A document that vanished keeps its word and leaves the list.
    EXPECT_EQ(words[2], kEverything);
    EXPECT_EQ(pane.deleted_rows, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(words[3], kEverything & ~online_only & ~kEdit) << "locked here, a version missing";
    // Only the word that keeps Edit is judged from checked information.
    const std::vector<std::string>& calls = harness.engine.calls();
    // A single call serves all four ids. Asking once for each document would give the same words
    // but fail this count.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "get_unverified_object_summaries"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "get_object_info"), 1);
}

using EnableWordDeathTest = EnableWord;

TEST_F(EnableWordDeathTest, OfflineReductionOfAnOnlineSessionIsFatal)
{
    ASSERT_TRUE(StartSession());
    std::uint64_t word = 0;
    // This is the overload for one document with its information at hand. The session is online,
    // and reducing a word there would take away commands that are allowed, so the call must end
    // the process.
    EXPECT_EXIT(
        {
            log_to_stderr();
            vellumcrest_object_info info;
            doc.ConvertOnlineToOfflineEnabledStatus(info, word);
        },
        ::testing::ExitedWithCode(255), "Function: CDocInterface::ConvertOnlineToOfflineEnabledStatus");
}

TEST(DocCommandBits, PerDocumentCodesMapToBitsInCodeOrder)
{
    // The codes have gaps: 19 takes bit 0 and 21 takes bit 1, so 20 has none. Bits therefore
    // cannot be worked out by subtracting the first code.
    EXPECT_EQ(CommandToShiftCount(19), 0);
    EXPECT_EQ(CommandToShiftCount(21), 1);
    EXPECT_EQ(CommandToShiftCount(DocCommand::Edit), 2);
    EXPECT_EQ(CommandToShiftCount(DocCommand::MarkAsRead), 10);
    EXPECT_EQ(CommandToShiftCount(DocCommand::Flag), 24);
    EXPECT_EQ(CommandToShiftCount(59), 30);
    // Starting at minus one makes the loop demand bit 0 for the first code that has a bit.
    int previous = -1;
    int with_bits = 0;
    for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code) {
        // This lookup reports a code without a bit as a negative number, so the loop can step over
        // the gaps. CommandToShiftCount would end the process on them.
        const int bit = CommandBitOrNone(code);
        if (bit < 0)
            continue;
        // Each bit must be exactly one above the last, which rules out shared bits, holes and a
        // changed order in one check.
        EXPECT_EQ(bit, previous + 1) << code;
        previous = bit;
        ++with_bits;
    }
    // Thirty-one codes fill bits 0 to 30. As 59 has bit 30, no later code in the range has one. A
    // new command with a bit changes this count.
    EXPECT_EQ(with_bits, 31);
}

TEST(DocCommandBitsDeathTest, CodesWithoutABitAreFatal)
{
    // Code 22 lies inside the range but has no bit, while 14 and 62 lie outside it on either side.
    // All three must be fatal, since a shift by a made-up count would set some other command's
    // bit.
    static const FatalCase cases[] = {
        {"a selection code", [] { CommandToShiftCount(22); }, "CommandToShiftCount"},
        {"below the range", [] { CommandToShiftCount(14); }, "CommandToShiftCount"},
        {"above the range", [] { CommandToShiftCount(62); }, "CommandToShiftCount"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test::doc_enable_word_test
