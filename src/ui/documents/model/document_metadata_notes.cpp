// The notes of a document's metadata: their list, reply threads and editors.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/note_threads.h"

// Stops with VC_FATAL, given the calling method's name, unless 0 <= index < number of notes. The
// sign is tested first, because a negative index cast to size_t would become a huge number.
void VellumcrestDocumentMetadata::CheckNoteIndex(int index, const char* function) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= notes_.size())
        VC_FATAL(function);
}

// Stricter than GetNote: an empty entry at a valid position is fatal here, so the reference
// returned always names a note.
CNote& VellumcrestDocumentMetadata::PresentNote(int index, const char* function)
{
    CheckNoteIndex(index, function);
    CNote* note = notes_[static_cast<std::size_t>(index)].get();
    if (note == nullptr)
        VC_FATAL(function);
    return *note;
}

// Returns null for an empty entry at a valid position, so callers test the pointer; a position
// outside the list is fatal.
const CNote* VellumcrestDocumentMetadata::GetNote(int index) const
{
    CheckNoteIndex(index, "VellumcrestDocumentMetadata::GetNote");
    return notes_[static_cast<std::size_t>(index)].get();
}

// Adding, replacing and removing end here: the revision rises by one and the editor's name is
// stored before the header is updated. AreNotesUnread compares a header's notes revision and last
// editor.
void VellumcrestDocumentMetadata::NoteChanged(std::string_view editor)
{
    ++notes_revision_;
    last_notes_editor_.assign(editor);
    UpdateHeader();
}

// The new note's position is the current size, so its parent must be an earlier note or kNoParent:
// with three notes, 0 to 2 or -1 pass and 3 is fatal.
int VellumcrestDocumentMetadata::AddNote(std::unique_ptr<CNote> note)
{
    const int index = static_cast<int>(notes_.size());
    if (!note || !ParentKeepsThreads(notes_, index, note->Parent))
        VC_FATAL("VellumcrestDocumentMetadata::AddNote");
    // The author is copied first, because the move below leaves note null.
    const WipedText editor = note->Author;
    notes_.push_back(std::move(note));
    NoteChanged(editor.view());
    return index;
}

// Replies to this position stay attached, as they name the index and not the object. The new
// parent may not lie below the note itself: if 1 replies to 0 and 2 to 1, giving note 0 the parent
// 2 is fatal.
void VellumcrestDocumentMetadata::ReplaceNote(std::unique_ptr<CNote> note, int index)
{
    CheckNoteIndex(index, "VellumcrestDocumentMetadata::ReplaceNote");
    if (!note || !ParentKeepsThreads(notes_, index, note->Parent))
        VC_FATAL("VellumcrestDocumentMetadata::ReplaceNote");
    const WipedText editor = note->Author;
    notes_[static_cast<std::size_t>(index)] = std::move(note);
    NoteChanged(editor.view());
}

// With replies the whole thread below the note goes; without them its direct replies become
// top-level notes and keep their own replies. The editor's text is read after the removal, so it
// must not view into a removed note.
void VellumcrestDocumentMetadata::RemoveNote(int index, std::string_view editor, bool with_replies)
{
    CheckNoteIndex(index, "VellumcrestDocumentMetadata::RemoveNote");
    std::vector<bool> removed(notes_.size(), false);
    removed[static_cast<std::size_t>(index)] = true;
    std::vector<int> replies;
    CollectReplies(notes_, index, with_replies, replies);
    // The entries listed are not null, since ParentAt gives an empty entry -1, which never equals
    // a checked index.
    for (const int reply : replies) {
        if (with_replies)
            removed[static_cast<std::size_t>(reply)] = true;
        else
            notes_[static_cast<std::size_t>(reply)]->Parent = CNote::kNoParent;
    }
    // Must follow the loop: a kept note whose parent is removed is fatal in the renumbering.
    RemoveNotesAndRenumber(notes_, removed);
    NoteChanged(editor);
}

// Appends to out without clearing it, so the caller passes an empty list to get this note's
// replies alone.
void VellumcrestDocumentMetadata::FindReplies(int index, bool recursive, std::vector<int>& out) const
{
    CheckNoteIndex(index, "VellumcrestDocumentMetadata::FindReplies");
    CollectReplies(notes_, index, recursive, out);
}

std::string VellumcrestDocumentMetadata::GetNoteAuthor(int index) const
{
    const CNote* note = GetNote(index);
    return note ? note->Author.str() : std::string();
}

std::vector<std::string> VellumcrestDocumentMetadata::GetNoteRecipients(int index) const
{
    const CNote* note = GetNote(index);
    return note ? PlainTexts(note->Recipients) : std::vector<std::string>();
}

// Does not go through NoteChanged, so the notes revision and the last editor stay as they were.
void VellumcrestDocumentMetadata::SetNoteRecipients(int index, const std::vector<std::string>& recipients)
{
    PresentNote(index, "VellumcrestDocumentMetadata::SetNoteRecipients").Recipients = WipedTexts(recipients);
    UpdateHeader();
}
