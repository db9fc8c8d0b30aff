// The enabling of the document commands for the selection: the session,
// the list's activity, the selection's size and words, folder focus, the
// office policy and the filters' counts.
#include "doc_enabling_fixture.h"

#include "support/log_to_stderr.h"
#include "ui/documents/controller/doc_interface_area.h"
#include "ui/shell/central/engine_callbacks.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace vc::test::doc_enabling_test {
namespace {

using doc_enabling_fixture::DocumentFacts;
using doc_enabling_fixture::EnablingFixture;
using C = DocCommand;

// Ids of documents with known words.
constexpr std::int64_t kPlain = 1;
constexpr std::int64_t kHidden = 2;
// A second hidden document, so that Restore can be asked for a selection of several rows that are
// all hidden.
constexpr std::int64_t kHiddenToo = 3;
// Locked by another user, hidden, without the delete right: no Delete bit.
constexpr std::int64_t kUndeletable = 4;

class EnablingRules : public EnablingFixture
{
public:
    // The list starts active, because otherwise the commands on rows are off whatever is selected.
    // The row count is set by hand, one for each document of StartWithWords, since the pane does
    // not derive it.
    EnablingRules()
    {
        doc.SetActive(true);
        pane.rows = 4;
    }

    // Online, with the words of the four documents computed.
    void StartWithWords()
    {
        ASSERT_TRUE(StartSession());
        DocumentFacts hidden{};
        hidden.hidden = true;
        // Copied from the hidden facts, so this document is both hidden and locked by another
        // user.
        DocumentFacts undeletable = hidden;
        undeletable.locked_remotely = true;
        const std::pair<std::int64_t, DocumentFacts> documents[] = {
            {kPlain, {}}, {kHidden, hidden}, {kHiddenToo, hidden}, {kUndeletable, undeletable}};
        for (const auto& [id, facts] : documents) {
            // The permissions must be granted before the word is computed from them. The word
            // WordOf returns is dropped, as the call is made for the word the controller keeps for
            // the document.
            Know(id);
            WordOf(id, facts);
        }
    }
    bool Enabled(C code) { return doc.IsCommandEnabled(static_cast<int>(code)); }
    void Select(std::vector<std::int64_t> ids)
    {
        // The selection is set directly, so the change has to be noted by hand. Without a
        // generation the note does nothing, and the controller has to read the selection again.
        pane.selected = std::move(ids);
        pane.NoteSelectionChange();
    }
};

TEST_F(EnablingRules, ATransactionLeavesSelectAllAloneEnabled)
{
    StartWithWords();
    Select({kPlain});
    harness.frame.transaction = true;
    // Comparing with the expected value checks both directions in one loop: SelectAll must be on
    // and every other code off.
    for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
        EXPECT_EQ(doc.IsCommandEnabled(code), code == static_cast<int>(C::SelectAll)) << code;
    harness.frame.transaction = false;
    // Properties is back as soon as the transaction ends, with no word computed again, so the
    // transaction does not discard the words.
    EXPECT_TRUE(Enabled(C::Properties));
}

TEST_F(EnablingRules, NoSessionOrShuttingDownWhileOnlineDisablesEverything)
{
    Select({});
    for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
        EXPECT_FALSE(doc.IsCommandEnabled(code)) << "no session: " << code;

    StartWithWords();
    Select({kPlain});
    // Shows that commands are available just before the callback, so the refusals below come from
    // the shutdown and not from a missing session or word.
    ASSERT_TRUE(Enabled(C::ClearAllWorkFiles));
    vc::shell::StoreStateCallback(false);
    ASSERT_TRUE(central->IsShuttingDown());
    for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
        EXPECT_FALSE(doc.IsCommandEnabled(code)) << "shutting down: " << code;
}

TEST_F(EnablingRules, OfflineTheCommandsThatStartRequestsAreOff)
{
    // StartWithWords would open an online session, so the one document and its word are set up
    // here by hand.
    ASSERT_TRUE(harness.StartOffline());
    Know(kPlain);
    WordOf(kPlain, {});
    Select({kPlain});
    struct
    {
        C code;
        bool enabled;
    } const cases[] = {
        {C::ClearAllWorkFiles, true}, {C::SelectAll, true}, {C::Properties, true}, {C::View, true},
        {C::NewOther, false},         {C::Import, false},   {C::CheckOut, false},  {C::Copy, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Enabled(c.code), c.enabled) << static_cast<int>(c.code);
}

TEST_F(EnablingRules, SelectionSizesAndWords)
{
    StartWithWords();
    struct Case
    {
        const char* what;
        std::vector<std::int64_t> selection;
        C code;
        bool enabled;
    };
    // The three ways to combine rows show in the mixed selections. Edit needs exactly one row, so
    // two rows with the bit are refused. Restore needs the bit in every row: hidden and plain
    // together fail. Delete needs it in one row only: of kUndeletable and kHidden just the second
    // has it, and that is enough.
    const Case cases[] = {
        {"Properties: one row", {kUndeletable}, C::Properties, true},
        {"Properties: two rows", {kPlain, kHidden}, C::Properties, false},
        {"Properties: none", {}, C::Properties, false},
        {"Edit: one row with the bit", {kPlain}, C::Edit, true},
        {"Edit: one row without it", {kUndeletable}, C::Edit, false},
        {"Edit: two rows with it", {kPlain, kHidden}, C::Edit, false},
        {"Restore: every row hidden", {kHidden, kHiddenToo}, C::RestoreDeletedDocument, true},
        {"Restore: one row not hidden", {kHidden, kPlain}, C::RestoreDeletedDocument, false},
        {"Delete: one row of two with the bit", {kUndeletable, kHidden}, C::Delete, true},
        {"Delete: no row with the bit", {kUndeletable}, C::Delete, false},
        {"Check Out: no row, no folder focus", {}, C::CheckOut, false},
        {"Check Out: any row", {kUndeletable, kPlain}, C::CheckOut, true},
        {"Jump to Folder: one row", {kPlain}, C::JumpToFolder, true},
        {"Jump to Folder: two rows", {kPlain, kHidden}, C::JumpToFolder, false},
        {"Clear All Work Files: always", {}, C::ClearAllWorkFiles, true},
    };
    for (const Case& c : cases) {
        Select(c.selection);
        EXPECT_EQ(Enabled(c.code), c.enabled) << c.what;
    }
}

TEST_F(EnablingRules, KeptSelectionWordsFollowWordSelectionAndRowChanges)
{
    StartWithWords();
    // The generation is set before the selection changes, so Select moves it from 1 to 2 and the
    // controller can tell from here on whether the selection is still the same.
    pane.generation = 1;
    Select({kPlain});
    // Counted after the selection is made, so that only reads caused by the three questions are
    // added. The first question reads the rows, and the other two must use what it kept.
    const int reads_before = pane.selection_reads;
    ASSERT_TRUE(Enabled(C::Edit));
    ASSERT_TRUE(Enabled(C::CheckOut));
    ASSERT_TRUE(Enabled(C::Edit));
    EXPECT_EQ(pane.selection_reads, reads_before + 1) << "one selection, its words combined once";

    DocumentFacts locked_elsewhere{};
    locked_elsewhere.locked_remotely = true;
    // The generation stays at 2 here. Only the document's word changes, and that alone must make
    // the kept combination invalid.
    WordOf(kPlain, locked_elsewhere);
    EXPECT_FALSE(Enabled(C::Edit)) << "the document's word changed";
    WordOf(kPlain, {});
    EXPECT_TRUE(Enabled(C::Edit)) << "and changed back";

    Select({kUndeletable});
    EXPECT_FALSE(Enabled(C::Edit)) << "another row selected";

    // One row that is not hidden is enough to refuse Restore, which makes the removal of that row
    // visible below.
    Select({kHidden, kPlain});
    ASSERT_FALSE(Enabled(C::RestoreDeletedDocument));
    // The engine no longer knows the document, so the fetch fails and the controller takes its row
    // from the list. DeleteRow drops it from the selection and moves the generation on, leaving
    // kHidden alone.
    harness.engine.script.known_objects.erase(kPlain);
    vellumcrest_object_info info;
    ASSERT_FALSE(doc.FetchObjectInfo(info, true, kPlain, vellumcrest_object_info::kLock));
    ASSERT_EQ(pane.selected, (std::vector<std::int64_t>{kHidden}));
    EXPECT_TRUE(Enabled(C::RestoreDeletedDocument)) << "the row not hidden was removed";

    // A view that cannot tell its selection's changes is read every time;
    // the same rows read again keep their words only while no word changed.
    pane.generation.reset();
    pane.selected = {kUndeletable};
    EXPECT_FALSE(Enabled(C::Edit));
    pane.selected = {kPlain};
    EXPECT_TRUE(Enabled(C::Edit));
    WordOf(kPlain, locked_elsewhere);
    EXPECT_FALSE(Enabled(C::Edit)) << "the same row, its word changed";
}

TEST_F(EnablingRules, TheListMustBeActiveForTheCommandsOnRows)
{
    StartWithWords();
    Select({kPlain});
    // The selected row stays as it is, so the refusals come from the list's activity alone.
    doc.SetActive(false);
    for (const C code : {C::Properties, C::Edit, C::CheckOut, C::SelectAll, C::Export, C::Flag})
        EXPECT_FALSE(Enabled(code)) << static_cast<int>(code);
    EXPECT_TRUE(Enabled(C::NewFolder)) << "not a command on rows";
}

TEST_F(EnablingRules, FolderFocusEnablesTheAnyCommandsWithoutARow)
{
    StartWithWords();
    Select({});
    // The folder has to exist in the tree before it can become the current item, so a document is
    // filed under it first.
    tree.view.AddPath(kPlain, false, {"Reports"});
    tree.view.setCurrentItem(tree.Folder({"Reports"}));
    ASSERT_TRUE(tree.view.IsFolderSelected());
    // A widget gets the keyboard focus only in a visible, active window, and it arrives through
    // the event loop. Hence the wait, which gives up after 10 seconds.
    tree.view.show();
    tree.view.activateWindow();
    tree.view.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.view.HasFocus(); }, 10000));
    EXPECT_TRUE(doc.IsDocumentTreeSelection(true));
    EXPECT_TRUE(Enabled(C::CheckOut));
    EXPECT_TRUE(Enabled(C::Export));
    EXPECT_FALSE(Enabled(C::Edit)) << "a single-row command";
    // With one row selected Jump to Folder would be enabled, as the table of selections shows; the
    // folder selected in the tree is what refuses it.
    Select({kPlain});
    EXPECT_FALSE(Enabled(C::JumpToFolder)) << "a folder is selected in the tree";

    // Only the focus goes, while the folder remains the current item. Check Out is then off again,
    // so a selected folder without focus does not replace a row.
    tree.view.clearFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree.view.HasFocus(); }, 10000));
    Select({});
    EXPECT_FALSE(doc.IsDocumentTreeSelection(true));
    EXPECT_FALSE(Enabled(C::CheckOut));
}

TEST_F(EnablingRules, SearchFollowsTheHiddenFiltersAndTheActiveArea)
{
    StartWithWords();
    EXPECT_TRUE(Enabled(C::Search));
    // Filter 103 is Search, so hiding it in the options takes the command away, and an empty set
    // brings it back.
    harness.frame.options.SetHiddenFilters({103});
    EXPECT_FALSE(Enabled(C::Search));
    harness.frame.options.SetHiddenFilters({});
    doc.SetActive(false);
    EXPECT_TRUE(Enabled(C::Search));

    // The Search filter current: the command shows it again only while
    // another area is active.
    doc.SetFilter(103, false, doc.GetCurrentFilter());
    ASSERT_EQ(doc.GetCurrentFilter(), 103u);
    EXPECT_TRUE(Enabled(C::Search)) << "another area is active";
    doc.SetActive(true);
    EXPECT_FALSE(Enabled(C::Search)) << "the documents show the search already";
    doc.SetActive(false);
    EXPECT_TRUE(Enabled(C::Search));
}

TEST_F(EnablingRules, PolicyFlagsGateTheirCommands)
{
    StartWithWords();
    Select({kPlain});
    tree.view.AddObjIDtoFilter(102, kPlain);
    COfficeOptions& policy = harness.frame.policy;
    struct Case
    {
        C code;
        // A pointer to the member lets one loop switch a different flag for each command. The two
        // commands that export to the office share a flag.
        bool COfficeOptions::*flag;
    };
    const Case cases[] = {
        {C::Export, &COfficeOptions::AllowExport},
        {C::ExportToOffice, &COfficeOptions::AllowExportToOffice},
        {C::ExportAllToOffice, &COfficeOptions::AllowExportToOffice},
        {C::Archive, &COfficeOptions::AllowArchive},
        {C::SendEmailNotification, &COfficeOptions::AllowEmailNotification},
        {C::Email, &COfficeOptions::AllowEmail},
    };
    for (const Case& c : cases) {
        policy.*c.flag = true;
        EXPECT_TRUE(Enabled(c.code)) << static_cast<int>(c.code);
        policy.*c.flag = false;
        EXPECT_FALSE(Enabled(c.code)) << static_cast<int>(c.code);
        // Each flag is left on, so no later case runs with an earlier permission missing.
        policy.*c.flag = true;
    }
}

TEST_F(EnablingRules, FilterCountsGateTheWholeFilterCommands)
{
    StartWithWords();
    // Nothing is selected, which shows that these commands go by the filter's count and not by
    // rows.
    Select({});
    struct Case
    {
        C code;
        std::uint32_t filter;
    };
    const Case cases[] = {
        {C::MarkAllAsRead, 111},   {C::DownloadAll, 109},        {C::CheckInAll, 105},
        {C::UndoCheckOutAll, 105}, {C::EmptyDeletedFilter, 108},
    };
    for (const Case& c : cases) {
        // Emptied first because filter 105 occurs twice: Check In All leaves kPlain in it, and
        // Undo Check Out All must start from an empty filter again.
        tree.view.RemoveAllObjIDsfromFilter(c.filter);
        EXPECT_FALSE(Enabled(c.code)) << static_cast<int>(c.code);
        tree.view.AddObjIDtoFilter(c.filter, kPlain);
        EXPECT_TRUE(Enabled(c.code)) << static_cast<int>(c.code);
    }
    // kPlain is in 111, 109, 105 and 108 by now, yet the count is 1: it belongs to one filter and
    // is not a sum over them.
    EXPECT_EQ(doc.GetNumDocumentsInFilter(), 1);
}

TEST_F(EnablingRules, StatusTextCountsRowsOrTheSelection)
{
    StartWithWords();
    struct Case
    {
        int rows;
        std::vector<std::int64_t> selection;
        const char* text;
    };
    // A selection takes precedence over the rows, and one document gets the singular. The last
    // case also leaves two rows selected for the status messages below.
    const Case cases[] = {
        {0, {}, "0 documents"},
        {1, {}, "1 document"},
        {4, {}, "4 documents"},
        {4, {kPlain, kHidden}, "2 selected"},
    };
    for (const Case& c : cases) {
        pane.rows = c.rows;
        Select(c.selection);
        EXPECT_EQ(doc.GetStatusText(), QString::fromLatin1(c.text));
    }
    // Messages sent while the session started or the selection changed must not be counted with
    // the one expected here.
    harness.frame.status_messages.clear();
    doc.UpdateStatusText();
    EXPECT_EQ(harness.frame.status_messages, std::vector<QString>{QStringLiteral("2 selected")});
    doc.SetActive(false);
    doc.UpdateStatusText();
    // Still the one message from before: a list that is not active leaves the status text to
    // others.
    EXPECT_EQ(harness.frame.status_messages.size(), 1u);
}

TEST_F(EnablingRules, TheCentralInterfaceTellsTheListWhetherItIsActive)
{
    StartWithWords();
    DocInterfaceArea area;
    area.Attach(&doc);
    // The fixture's central interface speaks to its own fake area; this one
    // is the program's area over the same controller.
    area.SetActive(false);
    EXPECT_FALSE(doc.IsActive());
    area.SetActive(true);
    EXPECT_TRUE(doc.IsActive());
    // From here the fixture's own fake area is tested: making Messages active must switch it off,
    // and Documents on again.
    central->SetActiveType(vc::shell::AreaType::Messages, 201);
    EXPECT_FALSE(documents.active);
    central->SetActiveType(vc::shell::AreaType::Documents, 101);
    EXPECT_TRUE(documents.active);
}

using EnablingRulesDeathTest = EnablingRules;

TEST_F(EnablingRulesDeathTest, UnknownCodesAndRowsWithoutAWordAreFatal)
{
    StartWithWords();
    // The session has to be running, because without one the question is answered with false
    // before it comes to an error.
    for (const int code : {14, 62, 0}) {
        // The statement runs in a child process, which sends its log to stderr so that the message
        // can be matched. Exit code and text must both fit.
        EXPECT_EXIT(
            {
                log_to_stderr();
                doc.IsCommandEnabled(code);
            },
            ::testing::ExitedWithCode(255), "illegal/unknown command")
            << code;
    }
    // No word was ever computed for 99. Check Out would be satisfied by kPlain alone, but a
    // selected row without a word is an error and is not passed over.
    Select({99, kPlain});
    EXPECT_EXIT(
        {
            log_to_stderr();
            doc.IsCommandEnabled(static_cast<int>(C::CheckOut));
        },
        ::testing::ExitedWithCode(255), "Function: CDocInterface::IsCommandEnabled");
}

} // namespace
} // namespace vc::test::doc_enabling_test
