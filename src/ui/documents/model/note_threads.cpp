/*
 * Checks, walks and renumbers reply threads that exist only as parent positions within a list.
 * Because a parent is a position, removing a note shifts the later ones and their replies' parents
 * must be rewritten. NoteParentsFormThreads tests a whole list; the other functions build on lists
 * that pass it, and ParentKeepsThreads tests a single new parent against such a list.
 */
#include "ui/documents/model/note_threads.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <cstddef>
#include <utility>

namespace {

// An empty entry counts as a note without a parent, so it ends a chain and is nobody's reply.
std::int32_t ParentAt(const NoteList& notes, std::size_t index)
{
    const CNote* note = notes[index].get();
    return note ? note->Parent : CNote::kNoParent;
}

bool NamesEntry(const NoteList& notes, std::int32_t parent)
{
    return parent >= 0 && static_cast<std::size_t>(parent) < notes.size();
}

} // namespace

bool NoteParentsFormThreads(const NoteList& notes)
{
    // All parents are range-checked first, so the walk below can use them as positions without a
    // test.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::int32_t parent = ParentAt(notes, i);
        if (parent != CNote::kNoParent && !NamesEntry(notes, parent))
            return false;
    }
    // Every chain is walked once: a note reached again on the walk in hand
    // closes a loop; one finished by an earlier walk reaches the top.
    enum : std::uint8_t { kUnseen, kOnThisWalk, kReachesTop };
    std::vector<std::uint8_t> state(notes.size(), kUnseen);
    std::vector<std::size_t> walk;
    for (std::size_t start = 0; start < notes.size(); ++start) {
        walk.clear();
        std::size_t at = start;
        for (;;) {
            if (state[at] == kReachesTop)
                break;
            // With parents {1, 0} the walk from 0 marks 0 and 1, then meets 0 again and fails.
            if (state[at] == kOnThisWalk)
                return false;
            state[at] = kOnThisWalk;
            walk.push_back(at);
            const std::int32_t parent = ParentAt(notes, at);
            if (parent == CNote::kNoParent)
                break;
            at = static_cast<std::size_t>(parent);
        }
        // Marking the walked notes as finished lets later walks stop at them, so the time grows
        // with the number of notes and not with the depth of the threads.
        for (const std::size_t passed : walk)
            state[passed] = kReachesTop;
    }
    return true;
}

// Climbs from the proposed parent to the top and fails if it meets index, which would close a
// loop. It ends only because the list held has no loop of its own.
bool ParentKeepsThreads(const NoteList& notes, int index, std::int32_t parent)
{
    while (parent != CNote::kNoParent) {
        if (!NamesEntry(notes, parent) || parent == index)
            return false;
        parent = ParentAt(notes, static_cast<std::size_t>(parent));
    }
    return true;
}

void CollectReplies(const NoteList& notes, int index, bool recursive, std::vector<int>& out)
{
    if (!recursive) {
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (ParentAt(notes, i) == index)
                out.push_back(static_cast<int>(i));
        return;
    }
    // The direct replies of every note, in list order, made once.
    std::vector<std::vector<int>> replies(notes.size());
    // Parents are used as positions unchecked here, so the list must already form threads.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (const std::int32_t parent = ParentAt(notes, i); parent != CNote::kNoParent)
            replies[static_cast<std::size_t>(parent)].push_back(static_cast<int>(i));
    // Each level lists all its replies before the thread below the first one.
    const std::vector<int>& top = replies[static_cast<std::size_t>(index)];
    out.insert(out.end(), top.begin(), top.end());
    // A stack of levels, each with the next reply to descend into. If 1 and 2 reply to 0, 3 to 1,
    // 4 to 2 and 5 to 3, the order for note 0 is 1, 2, 3, 5, 4.
    std::vector<std::pair<const std::vector<int>*, std::size_t>> pending{{&top, 0}};
    while (!pending.empty()) {
        auto& [level, next] = pending.back();
        if (next == level->size()) {
            pending.pop_back();
            continue;
        }
        // The position is advanced before emplace_back, which may move the stack's entries and
        // leave level and next dangling.
        const std::vector<int>& below = replies[static_cast<std::size_t>((*level)[next++])];
        out.insert(out.end(), below.begin(), below.end());
        if (!below.empty())
            pending.emplace_back(&below, 0);
    }
}

// The mask needs one entry per note. Removing note 1 of four gives moved_to {0, -1, 1, 2}, so a
// reply to note 2 then names 1.
void RemoveNotesAndRenumber(NoteList& notes, const std::vector<bool>& removed)
{
    std::vector<std::int32_t> moved_to(notes.size(), CNote::kNoParent);
    std::int32_t kept = 0;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (!removed[i])
            moved_to[i] = kept++;
    for (std::size_t i = notes.size(); i-- > 0;)
        if (removed[i])
            notes[i].reset();
    NoteList remaining;
    remaining.reserve(static_cast<std::size_t>(kept));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (removed[i])
            continue;
        // Empty entries that are not marked stay in the list and keep their place in the
        // numbering.
        if (CNote* note = notes[i].get(); note && note->Parent != CNote::kNoParent) {
            const std::int32_t parent = moved_to[static_cast<std::size_t>(note->Parent)];
            // Here -1 means that the parent is being removed. The caller must have marked or
            // detached its replies beforehand.
            if (parent == CNote::kNoParent)
                VC_FATAL("RemoveNotesAndRenumber");
            note->Parent = parent;
        }
        remaining.push_back(std::move(notes[i]));
    }
    notes.swap(remaining);
}
