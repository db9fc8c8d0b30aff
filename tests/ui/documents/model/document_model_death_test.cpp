// Misuses of the document objects by our own code end the program, naming
// the function that caught them.
#include "document_fixtures.h"
#include "support/fatal_cases.h"
#include "support/log_to_stderr.h"
#include "support/ui/manual_clock.h"
#include "ui/documents/model/document_private_data_changes.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

// Runs misuses of the document objects that must end the program. Each small function commits one
// of them, and the table in MisusesAreFatal pairs it with the function expected to be named as the
// one that caught it. Whatever a function sets up before its last call must be valid, or the wrong
// check would fire. The final test also looks at the error text.
void EmptyName()
{
    VellumcrestDocument().SetDocumentName("");
}

void NoFolders()
{
    VellumcrestDocument().SetPathFolders({});
}

void PathWithoutFolder()
{
    std::vector<std::string> key;
    VellumcrestDocument::MakeUniqueID("Plan.doc", key);
}

// The leading separator does not count as a folder, so only a name remains. "\\Top\\Plan.doc"
// would be accepted.
void LeadingSeparatorOnly()
{
    std::vector<std::string> key;
    VellumcrestDocument::MakeUniqueID("\\Plan.doc", key);
}

// The document has notes 0 and 1, so 2 is the first index past the end. GetNoteAuthor is called,
// but the table expects GetNote to be named, since the check sits there.
void NoteIndexOutsideTheList()
{
    DocumentWithNotesAndTasks document;
    (void)document.metadata.GetNoteAuthor(2);
}

// Covers the lower end of the range: a negative index must be caught as well.
void TaskIndexOutsideTheList()
{
    DocumentWithNotesAndTasks document;
    document.metadata.RemoveTask(-1, "dave");
}

void RepliesOfANoteOutsideTheList()
{
    DocumentWithNotesAndTasks document;
    std::vector<int> replies;
    document.metadata.FindReplies(5, true, replies);
}

// A parent has to be in the list already. Here only 0 and 1 are, and 2 would make the note reply
// to itself.
void NoteReplyingToNoEntry()
{
    DocumentWithNotesAndTasks document;
    auto note = std::make_unique<CNote>();
    note->Parent = 2; // the note would be the third
    document.metadata.AddNote(std::move(note));
}

// Note 0 would reply to 1 while 1 replies to 0, so following the parents would never reach a first
// note.
void NoteClosingALoop()
{
    DocumentWithNotesAndTasks document;
    auto note = std::make_unique<CNote>(QuestionNote());
    note->Parent = 1; // note 1 replies to note 0
    document.metadata.ReplaceNote(std::move(note), 0);
}

void NullTask()
{
    DocumentWithNotesAndTasks document;
    document.metadata.AddTask(nullptr);
}

// The info is left as constructed. Without a share list the question has no answer, and it must
// not pass for "read".
void ShareListNotAskedFor()
{
    vellumcrest_object_info info;
    (void)VellumcrestDocumentPrivateData().IsShareListUnread(info, "alice");
}

TEST(DocumentModelDeathTest, MisusesAreFatal)
{
    const FatalCase cases[] = {
        {"an empty name", &EmptyName, "VellumcrestDocument::SetDocumentName"},
        {"no folders", &NoFolders, "VellumcrestDocument::SetPathFolders"},
        {"a path text without a separator", &PathWithoutFolder, "VellumcrestDocument::MakeUniqueID"},
        {"a path text of a name alone", &LeadingSeparatorOnly, "VellumcrestDocument::MakeUniqueID"},
        {"a note index outside the list", &NoteIndexOutsideTheList, "VellumcrestDocumentMetadata::GetNote"},
        {"a task index outside the list", &TaskIndexOutsideTheList,
         "VellumcrestDocumentMetadata::RemoveTask"},
        {"replies of a note outside the list", &RepliesOfANoteOutsideTheList,
         "VellumcrestDocumentMetadata::FindReplies"},
        {"a note replying to no entry", &NoteReplyingToNoEntry, "VellumcrestDocumentMetadata::AddNote"},
        {"a note closing a loop", &NoteClosingALoop, "VellumcrestDocumentMetadata::ReplaceNote"},
        {"a null task", &NullTask, "VellumcrestDocumentMetadata::AddTask"},
        {"a share list not asked for", &ShareListNotAskedFor,
         "VellumcrestDocumentPrivateData::IsShareListUnread"},
    };
    expect_fatal_cases(cases);
}

TEST(DocumentModelDeathTest, AHeaderUpdateWithoutAHeaderAndALeftoverChangeBitSayWhy)
{
    // The statement runs in a child process and its stderr is matched against the pattern, so the
    // log has to be sent there first.
    EXPECT_EXIT(
        {
            log_to_stderr();
            VellumcrestDocumentMetadata metadata;
            metadata.AddNote(std::make_unique<CNote>());
        },
        ::testing::ExitedWithCode(255),
        "Function: VellumcrestDocumentMetadata::UpdateHeader\n.*Error: header pointer must be set");
    // kHidden is a change ApplyTo knows; bit 10 is left over once the known ones are handled. An
    // unknown change must not be dropped silently.
    EXPECT_EXIT(
        {
            log_to_stderr();
            VellumcrestDocumentPrivateData data;
            VellumcrestDocumentPrivateDataChanges changes;
            changes.ChangeMask = VellumcrestDocumentPrivateDataChanges::kHidden | (1u << 10);
            changes.ApplyTo(data);
        },
        ::testing::ExitedWithCode(255),
        "Function: VellumcrestDocumentPrivateDataChanges::ApplyTo\n.*Error: not all change states handled");
}

} // namespace
} // namespace vc::test
