// The notes page and the note dialog: reply subjects, who may change or
// remove a note, what OK writes or leaves, removing threads, notes placed by
// their parents, and notes of a type without a picture.
#include "item_pages_bench.h"
#include "support/log_capture.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/properties/doc_notes_dlg.h"
#include "ui/documents/properties/new_note_dlg.h"
#include "ui/documents/properties/notes_tree.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vc::test::doc_notes_dlg_test {
namespace {

// Runs the notes page and its note dialog as real modal windows over a fixture of documents, notes
// and scripted answers, then checks the buttons, the tree and the stored notes. Steps for the page
// and for dialogs opened from it are queued before DoModal, because DoModal blocks until the
// script ends the page. A test body runs inside the page, and a click there opens a nested dialog
// that the queued later steps answer in order. What the note dialog's OK writes lands in the
// bench's metadata at once, so tests read it back even though the page itself ends with Cancel.
const QString kTitle = QString::fromLatin1(kNotesTitle);
const QString kNoteDialogTitle = QString::fromLatin1(kNoteTitle);

// The cast is unchecked, so this is for scripts that expect kTitle, where the modal window is the
// notes page.
CDocNotesDlg& Page(QWidget* modal)
{
    return *static_cast<CDocNotesDlg*>(modal);
}

QPushButton* Button(QWidget* window, int id)
{
    return FindIn<QPushButton>(window, id);
}

// Runs the page: body inside it, then the page ends with Cancel unasked.
int RunPage(ItemPagesBench& bench, const std::function<void(CDocNotesDlg&)>& body)
{
    // The page's own step goes in first and the nested dialogs' steps follow it, in the order the
    // windows open. A failed ASSERT inside body returns from body alone, so EndModal still runs
    // and DoModal doesn't hang.
    bench.script.Expect(kTitle).Run([body](QWidget* modal) {
        body(Page(modal));
        EndModal(modal, kIdCancel);
    });
    bench.AddLaterSteps();
    CDocNotesDlg page(bench.context);
    return page.DoModal();
}

// Replaces the notes with bare ones by alice replying as the parents say.
void UseThreads(ItemPagesBench& bench, const std::vector<int>& parents)
{
    // A note's index is its place in parents, and -1 means no parent: {-1, 0} gives a note and one
    // reply to it. The whole metadata object is replaced, so call this before changing notes or
    // holding a reference to one.
    bench.info.metadata_object =
        MetadataWithThreads(parents, *static_cast<VellumcrestDocument*>(bench.info.header_object.get()));
}

// Walks the root's siblings and never goes down to children, so replies don't appear in the result
// and their absence can be tested.
std::vector<std::string> TopLevelSubjects(const CDocNotesDlg& page)
{
    std::vector<std::string> subjects;
    for (HTREEITEM item = page.Tree().GetRootItem(); item != nullptr;
         item = page.Tree().GetNextSiblingItem(item))
        subjects.push_back(page.Tree().GetItemText(item));
    return subjects;
}

TEST(DocNotesDlg, ReplySubjectsAddTheirPrefixOnceAndACancelledReplyLeavesThePageAsItWas)
{
    // The prefix is recognised in either case and without a space after it: "RE:x" stays as it is,
    // while "budget" becomes "Re: budget".
    const struct
    {
        const char* parent;
        const char* reply;
    } cases[] = {{"Re: budget", "Re: budget"}, {"budget", "Re: budget"}, {"RE:x", "RE:x"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.parent);
        ItemPagesBench bench;
        UseThreads(bench, {-1});
        // The note is changed as a copy and put back at index 0, which keeps it the single note
        // that the page opens with.
        auto note = std::make_unique<CNote>(*bench.Metadata().GetNote(0));
        note->Subject = test.parent;
        bench.Metadata().ReplaceNote(std::move(note), 0);
        // The step runs later, inside RunPage, but still within this turn of the loop, so
        // capturing test by reference is sound.
        bench.Later([&](ModalScript& script) {
            script.Expect(kNoteDialogTitle)
                .Run([&test](QWidget* modal) {
                    EXPECT_EQ(FindIn<QLineEdit>(modal, kIdNoteSubject)->text().toStdString(), test.reply);
                })
                .Press(QStringLiteral("Cancel"));
        });
        RunPage(bench, [](CDocNotesDlg& page) {
            // Nothing is selected here by the test: the page is expected to open with a note
            // selected, and Reply needs one.
            ASSERT_NE(page.Tree().GetSelectedItem(), nullptr);
            Button(&page, kIdNotesReply)->click();
            EXPECT_FALSE(page.IsModified());
            EXPECT_EQ(page.windowTitle(), kTitle);
        });
        EXPECT_EQ(bench.Metadata().GetNoteCount(), 1);
    }
}

TEST(DocNotesDlg, OnlyTheAuthorChangesANoteAndManagersRemoveAny)
{
    // The fixture's note 0 is alice's, note 1 (its reply) bob's.
    const struct
    {
        const char* name;
        int access;
        bool read_only;
        int selected_note; // -1: none
        // The caption tells two states apart by its dots: "&View.." when nothing is selected,
        // "&View..." when the selected note can be read but not changed.
        const char* edit_caption;
        bool edit_enabled;
        bool remove_enabled;
        bool new_enabled;
        // Read just by the dialog step, so its value has no effect in the row without a selection,
        // where no dialog opens.
        bool opens_view_only;
    } cases[] = {
        {"author, another user's note", kDocAccessAuthor, false, 1, "&View...", true, false, true, true},
        {"manager, another user's note", kDocAccessManager, false, 1, "&View...", true, true, true, true},
        {"author, own note", kDocAccessAuthor, false, 0, "&Edit...", true, true, true, false},
        {"read-only page, no selection", kDocAccessManager, true, -1, "&View..", false, false, false, true},
        {"read-only page, own note", kDocAccessManager, true, 0, "&View...", true, false, false, true},
        {"reader, own note", kDocAccessReader, false, 0, "&View...", true, false, false, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The user is alice in each row, so note 0 is her own and note 1 is not. Being the author
        // is not enough for a reader or on a read-only page, and a manager may remove bob's note
        // but not change it.
        ItemPagesBench bench("alice", test.access);
        bench.context.read_only = test.read_only;
        // A dialog is scripted under the same condition as the click on Edit at the end of the
        // body, so steps and windows stay matched.
        if (test.selected_note >= 0)
            bench.Later([&](ModalScript& script) {
                script.Expect(kNoteDialogTitle)
                    .Run([&test](QWidget* modal) {
                        EXPECT_EQ(FindIn<QLineEdit>(modal, kIdNoteSubject)->isReadOnly(),
                                  test.opens_view_only);
                        EXPECT_EQ(FindIn<QComboBox>(modal, kIdNoteType)->isEnabled(), !test.opens_view_only);
                    })
                    .Press(QStringLiteral("Cancel"));
            });
        RunPage(bench, [&test](CDocNotesDlg& page) {
            // The page may open with a selection, so the row without one has to clear it
            // explicitly.
            if (test.selected_note >= 0)
                page.Tree().SelectItem(page.ItemOfNote(test.selected_note));
            else
                page.Tree().Select(nullptr, TVGN_CARET);
            page.UpdateButtons();
            EXPECT_EQ(Button(&page, kIdNotesEdit)->text().toStdString(), test.edit_caption);
            EXPECT_EQ(Button(&page, kIdNotesEdit)->isEnabled(), test.edit_enabled);
            EXPECT_EQ(Button(&page, kIdNotesRemove)->isEnabled(), test.remove_enabled);
            EXPECT_EQ(Button(&page, kIdNotesNew)->isEnabled(), test.new_enabled);
            // Reply needs the right to add notes and also a note to answer, hence both conditions.
            EXPECT_EQ(Button(&page, kIdNotesReply)->isEnabled(), test.new_enabled && test.selected_note >= 0);
            const std::unique_ptr<QMenu> menu = page.MakeContextMenu();
            // The caller owns the menu. Its size is asserted before entry 3, the removal, is read
            // by index, and that entry has to agree with the Remove button.
            ASSERT_EQ(menu->actions().size(), 4);
            EXPECT_EQ(menu->actions()[3]->isEnabled(), test.remove_enabled);
            if (test.selected_note >= 0)
                Button(&page, kIdNotesEdit)->click();
        });
    }
}

TEST(DocNotesDlg, AnEmptyListLeavesOnlyNewAndAReadOnlyPageShowsViewOnSelection)
{
    {
        // The inner scope ends this bench before the next one is built, so the two pages don't
        // share a script or services.
        ItemPagesBench empty;
        empty.ClearItems();
        RunPage(empty, [](CDocNotesDlg& page) {
            EXPECT_EQ(page.Tree().GetCount(), 0);
            EXPECT_TRUE(Button(&page, kIdNotesNew)->isEnabled());
            for (int id : {kIdNotesEdit, kIdNotesReply, kIdNotesRemove})
                EXPECT_FALSE(Button(&page, id)->isEnabled()) << id;
        });
    }

    ItemPagesBench read_only;
    read_only.context.read_only = true;
    read_only.ClearItems();
    // The one note is alice's, so it is the page being read-only, not the authorship, that turns
    // Edit into View.
    UseThreads(read_only, {-1});
    RunPage(read_only, [](CDocNotesDlg& page) {
        page.Tree().Select(nullptr, TVGN_CARET);
        // Clearing the selection is followed by an explicit refresh, whereas SelectItem below is
        // expected to change the caption without one.
        page.UpdateButtons();
        EXPECT_EQ(Button(&page, kIdNotesEdit)->text(), QStringLiteral("&View.."));
        page.Tree().SelectItem(page.ItemOfNote(0));
        EXPECT_EQ(Button(&page, kIdNotesEdit)->text(), QStringLiteral("&View..."));
    });
}

TEST(DocNotesDlg, OkWithoutAChangeClosesAsCancelAndAnEditIsWrittenWithItsTime)
{
    ItemPagesBench bench;
    // Taken before the page opens, to tell an OK that writes nothing from one that writes once.
    const std::uint32_t revision = bench.Metadata().GetNotesRevision();
    // Answers the first click on Edit: OK is pressed with nothing typed.
    bench.Later([&](ModalScript& script) { script.Expect(kNoteDialogTitle).Press(QStringLiteral("OK")); });
    bench.Later([&](ModalScript& script) {
        script.Expect(kNoteDialogTitle)
            .Run([](QWidget* modal) {
                // The keys go in at the end of the filled field, so "Figures?" becomes "Figures?
                // now".
                QTest::keyClicks(FindIn<QLineEdit>(modal, kIdNoteSubject), QStringLiteral(" now"));
                FindIn<QPlainTextEdit>(modal, kIdNoteText)->setPlainText(QStringLiteral("They are."));
            })
            .Press(QStringLiteral("OK"));
    });
    RunPage(bench, [&](CDocNotesDlg& page) {
        page.Tree().SelectItem(page.ItemOfNote(0));
        Button(&page, kIdNotesEdit)->click();
        // An OK without an edit must leave both the page's flag and the revision alone, or merely
        // looking at a note would count as a change.
        EXPECT_FALSE(page.IsModified());
        EXPECT_EQ(bench.Metadata().GetNotesRevision(), revision);
        Button(&page, kIdNotesEdit)->click();
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(page.Tree().GetItemText(page.ItemOfNote(0)), "Figures? now");
    });
    // Read after the page ended with Cancel: the note was already written when the dialog closed
    // with OK.
    const CNote& note = *bench.Metadata().GetNote(0);
    EXPECT_EQ(note.Subject.str(), "Figures? now");
    EXPECT_EQ(note.Text.str(), "They are.");
    // Editing keeps the time the note was first given, and its type as well.
    EXPECT_EQ(note.Time, QuestionNote().Time);
    EXPECT_EQ(note.Type, CNote::kQuestion);
    // Subject and text both changed, yet they are written as one replacement, so the revision
    // rises by one and not by two.
    EXPECT_EQ(bench.Metadata().GetNotesRevision(), revision + 1);
}

TEST(DocNotesDlg, ANewNoteIsTheUsersWithTheClocksTimeAndAnEmptySubjectIsRefused)
{
    ItemPagesBench bench;
    // A fixed time makes the new note's stamp exact, so it can be compared with equality below.
    bench.services.clock.SetNow(1'200'000'000);
    bench.Later([&](ModalScript& script) {
        script.Expect(kNoteDialogTitle)
            .Run([](QWidget* modal) {
                auto& dialog = *static_cast<CNewNoteDlg*>(modal);
                // The refused OK leaves the dialog open, which is why the same window can go on to
                // take a subject and a type.
                FindIn<QPushButton>(modal, kIdOk)->click();
                EXPECT_EQ(dialog.LastWarning().title, QStringLiteral("Invalid Note Subject"));
                EXPECT_EQ(dialog.LastWarning().text, QStringLiteral("Note subject cannot be empty"));
                QTest::keyClicks(FindIn<QLineEdit>(modal, kIdNoteSubject), QStringLiteral("Totals"));
                auto* type = FindIn<QComboBox>(modal, kIdNoteType);
                ASSERT_EQ(type->count(), 5);
                EXPECT_EQ(type->itemText(4), QStringLiteral("Problem"));
                type->setCurrentIndex(4);
                // Qt sends activated for a choice by the user, not for setCurrentIndex, so the
                // test sends it itself.
                emit type->activated(4);
            })
            .Press(QStringLiteral("OK"));
    });
    RunPage(bench, [](CDocNotesDlg& page) {
        Button(&page, kIdNotesNew)->click();
        EXPECT_TRUE(page.IsModified());
        ASSERT_NE(page.Tree().GetSelectedItem(), nullptr);
        // The fixture holds notes 0 and 1, so the new one is 2. It becomes the selection and
        // stands at the top level, since New makes no reply even when a note was selected.
        EXPECT_EQ(page.Tree().GetSelectedItem(), page.ItemOfNote(2));
        EXPECT_EQ(page.Tree().GetParentItem(page.ItemOfNote(2)), nullptr);
    });
    ASSERT_EQ(bench.Metadata().GetNoteCount(), 3);
    const CNote& note = *bench.Metadata().GetNote(2);
    EXPECT_EQ(note.Subject.str(), "Totals");
    EXPECT_EQ(note.Author.str(), "alice");
    EXPECT_EQ(note.Time, 1'200'000'000);
    EXPECT_EQ(note.Type, CNote::kProblem);
    EXPECT_EQ(note.Parent, CNote::kNoParent);
}

TEST(DocNotesDlg, RemovingANoteRemovesItsThreadAfterAskingAboutTheReplies)
{
    // a; b replies to a; c replies to b; d stands alone.
    ItemPagesBench bench("alice", kDocAccessManager);
    // The vector's places are the indices: a is 0, b is 1 below a, c is 2 below b, and d is 3.
    UseThreads(bench, {-1, 0, 1, -1});
    // The answers are used in order: Yes removes a's thread, No keeps d, and the last Yes removes
    // d.
    bench.services.prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    RunPage(bench, [&](CDocNotesDlg& page) {
        page.Tree().SelectItem(page.ItemOfNote(0));
        Button(&page, kIdNotesRemove)->click();
        // Removing a takes its reply b and also c, the reply to that reply: 4 notes less 3 leaves
        // 1.
        EXPECT_EQ(bench.Metadata().GetNoteCount(), 1);
        EXPECT_EQ(TopLevelSubjects(page), std::vector<std::string>{"d"});
        EXPECT_EQ(page.Tree().GetCount(), 1);
        EXPECT_TRUE(page.IsModified());
        // d was note 3 and is now note 0, so the tree items must follow the new indices for this
        // lookup to find it.
        page.Tree().SelectItem(page.ItemOfNote(0));
        Button(&page, kIdNotesRemove)->click();
        EXPECT_EQ(bench.Metadata().GetNoteCount(), 1);
        // No new selection is made: answering No must have left d selected.
        Button(&page, kIdNotesRemove)->click();
        EXPECT_EQ(bench.Metadata().GetNoteCount(), 0);
        EXPECT_EQ(page.Tree().GetCount(), 0);
    });
    const auto& asked = bench.services.prompter.asked();
    ASSERT_EQ(asked.size(), 3U);
    // The wording depends on whether the note has replies: a has them and d has none.
    EXPECT_EQ(asked[0].text, QStringLiteral("Do you wish to remove this note and all replies to it?"));
    EXPECT_EQ(asked[1].text, QStringLiteral("Do you wish to remove this note?"));
    EXPECT_EQ(asked[0].buttons, PromptButtons::YesNo);
}

TEST(DocNotesDlg, NotesHangBelowTheirParentsAndAParentNamingALaterNoteShowsAtTheTop)
{
    ItemPagesBench bench;
    UseThreads(bench, {-1, 0, -1});
    auto moved = std::make_unique<CNote>(*bench.Metadata().GetNote(0));
    // Note 0 now names note 2, which comes after it. Such a parent is not followed, so a stays at
    // the top, and its own reply b still hangs below it.
    moved->Parent = 2;
    bench.Metadata().ReplaceNote(std::move(moved), 0);
    RunPage(bench, [](CDocNotesDlg& page) {
        EXPECT_EQ(TopLevelSubjects(page), (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(page.Tree().GetParentItem(page.ItemOfNote(1)), page.ItemOfNote(0));
        EXPECT_EQ(page.Tree().GetItemText(page.ItemOfNote(0), 1), "alice");
    });
}

TEST(DocNotesDlg, ANoteOfATypeWithoutAPictureShowsNoneAndKeepsItsType)
{
    ItemPagesBench bench;
    auto odd = std::make_unique<CNote>(*bench.Metadata().GetNote(0));
    // 9 has no entry in the dialog's type list, so the box falls back to "General" while the
    // stored value has to survive.
    odd->Type = 9;
    bench.Metadata().ReplaceNote(std::move(odd), 0);
    bench.Later([&](ModalScript& script) {
        script.Expect(kNoteDialogTitle)
            .Run([](QWidget* modal) {
                EXPECT_EQ(FindIn<QComboBox>(modal, kIdNoteType)->currentText(), QStringLiteral("General"));
                // A real edit is needed, because an OK without one writes nothing and would prove
                // nothing about the type.
                QTest::keyClicks(FindIn<QLineEdit>(modal, kIdNoteSubject), QStringLiteral("!"));
            })
            .Press(QStringLiteral("OK"));
    });
    RunPage(bench, [](CDocNotesDlg& page) {
        int image = 0;
        int selected_image = 0;
        ASSERT_TRUE(page.Tree().GetItemImage(page.ItemOfNote(0), image, selected_image));
        EXPECT_EQ(image, kTreeNoImage);
        EXPECT_EQ(selected_image, kTreeNoImage);
        ASSERT_TRUE(page.Tree().GetItemImage(page.ItemOfNote(1), image, selected_image));
        // For a type that has a picture, the image number is the type's own number.
        EXPECT_EQ(image, static_cast<int>(CNote::kInfo));
        page.Tree().SelectItem(page.ItemOfNote(0));
        Button(&page, kIdNotesEdit)->click();
    });
    EXPECT_EQ(bench.Metadata().GetNote(0)->Subject.str(), "Figures?!");
    // The "General" shown in the box must not be written back over the stored 9.
    EXPECT_EQ(bench.Metadata().GetNote(0)->Type, 9U);
}

TEST(DocNotesDlg, ASnapshotWhoseMetadataDidNotDecryptEndsThePageWithCancel)
{
    ItemPagesBench bench;
    bench.info.metadata_object.reset();
    // The flag is cleared together with the object, so the snapshot doesn't announce metadata it
    // no longer holds.
    bench.info.presence_flags &= ~vellumcrest_object_info::kMetadataObject;
    // Capturing starts before the page is built, so a message from its constructor or from DoModal
    // is caught.
    LogCapture log;
    CDocNotesDlg page(bench.context);
    // No step is scripted, since the page has to end by itself. If it stayed open, no script would
    // be there to close it.
    EXPECT_EQ(page.DoModal(), kIdCancel);
    const std::vector<std::string> lines = log.messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("metadata of document 77 could not be read") != std::string::npos;
    }));
}

} // namespace
} // namespace vc::test::doc_notes_dlg_test
