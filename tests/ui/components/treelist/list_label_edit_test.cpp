// Editing a label in place: the owner may cancel the start, typed text goes
// into the cell as it is typed, and at the end the owner's answer picks the
// typed (or its own) text or the label saved at the start.
#include "list_fixture.h"
#include "ui/components/treelist/sec_list_label_edit.h"

#include "support/ui/wait_until.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

using vc::test::ListFixture;

// Copies the end-of-edit notifications out of the owner's record in the order they were sent. The
// size tells how many edits were ended, and the text of an entry shows what the list passed to the
// owner.
std::vector<vc::test::RecordedNotify> EndEdits(const vc::test::RecordingOwner& owner)
{
    std::vector<vc::test::RecordedNotify> found;
    for (const auto& entry : owner.notifications)
        if (entry.code == LVN_ENDLABELEDITA)
            found.push_back(entry);
    return found;
}

TEST(ListLabelEdit, OpensOverTheCellAndTypingGoesIntoIt)
{
    ListFixture fixture(3);
    fixture.list->AddColumn("Note", LVCFMT_LEFT, 80);
    fixture.list->SetItemText(1, 1, ListText::Of("note")); // on callback: stays the owner's
    // The cell holds no text of its own, so the editor's starting text has to come from this
    // answer. LVIF_DI_SETITEM asks the list to keep the answered text instead of asking again.
    fixture.owner.display_answer = [](LVITEMA& item) {
        item.text = ListText::Of("note");
        item.mask |= LVIF_DI_SETITEM;
    };
    SECListLabelEdit* editor = fixture.list->EditLabel(1, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), "note");
    EXPECT_EQ(fixture.list->GetEditedItem(), 1);
    EXPECT_EQ(fixture.list->GetCurrentColumn(), 1);
    EXPECT_EQ(fixture.list->GetEditControl(), editor);
    // One edit at a time: a second start is refused while the first is open. The count of 1 on the
    // next line shows that the refused call did not ask the owner either.
    EXPECT_EQ(fixture.list->EditLabel(2, 0), nullptr);
    ASSERT_EQ(fixture.owner.Count(LVN_BEGINLABELEDITA), 1);
    // A reference into the owner's record, read before the typing below, because a notification
    // added later could move the vector's storage.
    const auto& begin = fixture.owner.notifications.back();
    EXPECT_EQ(begin.item, 1);
    EXPECT_EQ(begin.sub_item, 1);

    // No EndLabelEdit follows: the cell must hold the text while the editor is still open, and the
    // label in column 0 of the same item must keep its own.
    editor->setPlainText("typed");
    EXPECT_EQ(fixture.Text(1, 1), "typed");
    EXPECT_EQ(fixture.Text(1, 0), "item 1");
}

TEST(ListLabelEdit, TheOwnerCanRefuseTheStart)
{
    ListFixture fixture(2);
    // A nonzero answer to the begin notification refuses the edit; 0 further down lets the same
    // call succeed.
    fixture.owner.begin_edit_result = 1;
    EXPECT_EQ(fixture.list->EditLabel(0, 0), nullptr);
    EXPECT_EQ(fixture.list->GetEditedItem(), -1);
    EXPECT_EQ(fixture.list->GetEditControl(), nullptr);
    // With no edit open this must return without telling the owner, even when asked to accept.
    fixture.list->EndLabelEdit(true);
    EXPECT_TRUE(EndEdits(fixture.owner).empty());
    fixture.owner.begin_edit_result = 0;
    EXPECT_NE(fixture.list->EditLabel(0, 0), nullptr);
    EXPECT_EQ(fixture.list->EditLabel(5, 0), nullptr);
}

// One way to end an edit. The owner's reply is the pair answer and owner_text, where a null
// owner_text leaves the typed text in the buffer; stored is what the cell must hold afterwards,
// and edited_hook tells whether labels_edited gains an entry.
struct EndCase
{
    const char* name;
    bool accept;
    std::intptr_t answer;
    const char* owner_text;
    std::string stored;
    bool edited_hook;
};

TEST(ListLabelEdit, EndingStoresTheAnswerOrTheSavedLabel)
{
    const EndCase cases[] = {
        {"accepted, owner answers 0", true, 0, nullptr, "item 1", false},
        {"accepted, owner answers 1", true, 1, nullptr, "typed", true},
        {"accepted, owner changes the buffer", true, 1, "owner's", "owner's", true},
        {"cancelled", false, 1, "owner's", "item 1", false},
    };
    // In the third case "typed" is sent, the owner puts "owner's" in the buffer and answers 1, so
    // "owner's" is stored. The cancelled case gives the same reply, yet "item 1" comes back, so a
    // reply cannot rescue a cancelled edit.
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture fixture(3);
        fixture.owner.end_edit_result = c.answer;
        fixture.owner.end_edit_text = c.owner_text;
        SECListLabelEdit* editor = fixture.list->EditLabel(1, 0);
        ASSERT_NE(editor, nullptr);
        editor->setPlainText("typed");
        fixture.list->EndLabelEdit(c.accept);
        const auto ends = EndEdits(fixture.owner);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].item, 1);
        // The record keeps the text as it was sent, before the owner's replacement; a cancelled
        // edit sends no text at all.
        EXPECT_EQ(ends[0].text, c.accept ? ListText::Of("typed") : ListText::None());
        EXPECT_EQ(fixture.Text(1), c.stored);
        EXPECT_EQ(fixture.list->labels_edited.size(), c.edited_hook ? 1u : 0u);
        EXPECT_EQ(fixture.list->GetEditedItem(), -1);
        EXPECT_EQ(fixture.list->GetEditControl(), nullptr);
        // Deferred deletes wait for an event loop or an explicit call like this one. Delivering
        // them here finishes them while this case's list still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(ListLabelEdit, EndingAgainWhileEndingDoesNothing)
{
    ListFixture fixture(2);
    // Runs inside the first EndLabelEdit, while it is telling the owner. Without a guard the inner
    // call would notify again, and that would call this hook again without end.
    fixture.owner.on_end_edit = [&] { fixture.list->EndLabelEdit(false); };
    ASSERT_NE(fixture.list->EditLabel(0, 0), nullptr);
    fixture.list->EndLabelEdit(true);
    EXPECT_EQ(EndEdits(fixture.owner).size(), 1u);
    // The next edit starts afresh.
    fixture.owner.on_end_edit = nullptr;
    ASSERT_NE(fixture.list->EditLabel(1, 0), nullptr);
    fixture.list->EndLabelEdit(true);
    // The record was not cleared, so 2 means one notification for each of the two edits.
    EXPECT_EQ(EndEdits(fixture.owner).size(), 2u);
}

TEST(ListLabelEdit, ColumnAndStyleChangesAcceptTheEdit)
{
    // Each change is made while an edit is open on item 0, column 0. One of them deletes that very
    // column, so the check below reads the text from the notification and not from the cell.
    const std::function<void(SECListBaseC&)> changes[] = {
        [](SECListBaseC& list) { list.AddColumn("More"); },
        [](SECListBaseC& list) { list.DeleteColumn(0); },
        [](SECListBaseC& list) { list.ModifyListStyle(0, LVS_SHOWSELALWAYS, false); },
        [](SECListBaseC& list) { list.SetTipsEnabled(true); },
    };
    for (const auto& change : changes) {
        ListFixture fixture(2);
        SECListLabelEdit* editor = fixture.list->EditLabel(0, 0);
        ASSERT_NE(editor, nullptr);
        editor->setPlainText("kept");
        change(*fixture.list);
        const auto ends = EndEdits(fixture.owner);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].text, ListText::Of("kept"));
        EXPECT_EQ(fixture.list->GetEditControl(), nullptr);
    }
}

TEST(ListLabelEdit, DeletingTheEditedItemCancelsTheEdit)
{
    ListFixture fixture(4);
    ASSERT_NE(fixture.list->EditLabel(2, 0), nullptr);
    // Removes items 1 and 2, so the edited item 2 goes with the range. Old item 3 becomes item 1,
    // which the second edit below opens.
    fixture.list->DeleteItems(1, 2);
    const auto ends = EndEdits(fixture.owner);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].text.IsNone());
    EXPECT_EQ(fixture.list->GetEditedItem(), -1);
    // An edit of an item after the deleted ones follows its item.
    ASSERT_NE(fixture.list->EditLabel(1, 0), nullptr);
    // An insertion leaves the edit open and moves its index along, here from 1 to 2.
    fixture.list->InsertItem(0, "front");
    EXPECT_EQ(fixture.list->GetEditedItem(), 2);
}

} // namespace

namespace {

TEST(ListLabelEdit, FocusLeavingTheEditorAndScrollingAcceptTheEdit)
{
    ListFixture fixture(60);
    auto* elsewhere = new QLineEdit(&fixture.owner);
    elsewhere->move(0, 220);
    fixture.owner.resize(320, 260);
    fixture.owner.show();
    fixture.owner.activateWindow();
    // Keyboard focus goes to widgets of the active window, so the focus steps below mean nothing
    // until the window is active.
    ASSERT_TRUE(vc::test::WaitUntil([&] { return QApplication::activeWindow() == &fixture.owner; }));

    SECListLabelEdit* editor = fixture.list->EditLabel(1, 0);
    ASSERT_NE(editor, nullptr);
    // The editor must have the focus first, or moving it elsewhere would not count as leaving the
    // editor.
    ASSERT_TRUE(vc::test::WaitUntil([&] { return editor->hasFocus(); }));
    editor->setPlainText("left");
    elsewhere->setFocus();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return fixture.list->GetEditControl() == nullptr; }));
    EXPECT_EQ(fixture.Text(1), "left");

    editor = fixture.list->EditLabel(2, 0);
    ASSERT_NE(editor, nullptr);
    editor->setPlainText("scrolled");
    // The edit must be over as soon as the scroll bar's value changes, so the checks follow
    // without waiting.
    fixture.list->verticalScrollBar()->setValue(fixture.list->verticalScrollBar()->maximum());
    EXPECT_EQ(fixture.list->GetEditControl(), nullptr);
    EXPECT_EQ(fixture.Text(2), "scrolled");
    EXPECT_EQ(EndEdits(fixture.owner).size(), 2u);
}

TEST(ListLabelEdit, AListGoingAwayWithAnOpenEditSendsNothing)
{
    ListFixture fixture(2);
    ASSERT_NE(fixture.list->EditLabel(0, 0), nullptr);
    // The owner outlives the list, so its record can still be read. The open edit is dropped with
    // neither an accepting nor a cancelling notification.
    delete fixture.list;
    EXPECT_TRUE(EndEdits(fixture.owner).empty());
}

} // namespace
