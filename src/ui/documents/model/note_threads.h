#pragma once
// The reply threads of a note list: each note's parent is a position in the
// list, or -1 at the top of a thread. The walks here follow parents and
// replies without recursion and end on any list whose threads hold no loop,
// which the reader checks before anything walks them.
#include "ui/documents/model/document_note.h"

#include <cstdint>
#include <memory>
#include <vector>

using NoteList = std::vector<std::unique_ptr<CNote>>;

// True when every present note's parent is -1 or a position in the list, and
// no chain of parents comes back to a note it passed.
bool NoteParentsFormThreads(const NoteList& notes);

// True when the note at the index may take the parent: -1, or an entry whose
// chain of parents does not pass the index.
bool ParentKeepsThreads(const NoteList& notes, int index, std::int32_t parent);

// Appends the notes replying to the index in list order; recursive: after
// them, the thread below each of them, depth first.
void CollectReplies(const NoteList& notes, int index, bool recursive, std::vector<int>& out);

// Removes the marked entries, highest first, and moves each kept note's
// parent to the position its parent has now. No kept note may reply to a
// removed one.
void RemoveNotesAndRenumber(NoteList& notes, const std::vector<bool>& removed);
