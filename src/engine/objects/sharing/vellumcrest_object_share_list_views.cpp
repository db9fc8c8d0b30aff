// Operations over two share lists: the combined view and the union that the
// share-list editor shows for several objects, applying an edited view, and
// the change between an old and a new list.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"

#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"

#include <algorithm>

namespace permission = vc::share_permission;

// Makes this list follow an edited view and returns whether anything changed. Shares whose names
// the view lacks are erased, then the view's unmarked share words are written. Entries already
// marked removed survive the erase.
bool vellumcrest_object_share_list::update_from(const vellumcrest_object_share_list& view)
{
    if (&view == this)
        return false;
    const std::size_t before = entries_.size();
    std::erase_if(entries_, [&](const auto& e) {
        return permission::is_share(e->get_permissions()) && !view.contains(e->get_name());
    });
    bool changed = entries_.size() != before;
    for (const auto& wanted : view.entries_) {
        const std::int32_t word = wanted->get_permissions();
        // A marked word stands for mixed values of several lists: nothing to apply.
        if (!permission::is_share(word) || (word & permission::kCombinedMarkers) != 0)
            continue;
        // A name not found here counts as word 0, so a view entry with word 0 adds nothing for it.
        // Equal words are skipped, which keeps the result false when the view matches the list.
        const entry* current = find_entry(wanted->get_name());
        if ((current ? current->get_permissions() : 0) != word) {
            set_share(wanted->get_name(), word);
            changed = true;
        }
    }
    return changed;
}

// Folds another list into this combined view, one call per list. Markers set by earlier calls are
// carried forward, so a difference found once stays visible after later lists agree.
void vellumcrest_object_share_list::combine(const vellumcrest_object_share_list& other)
{
    // set_share below modifies entries_ while other.entries_ is being walked, so a list combined
    // with itself is walked through a copy. The copy has another address, so the recursion goes
    // one level deep.
    if (&other == this) {
        const vellumcrest_object_share_list same(other);
        combine(same);
        return;
    }
    // Read before the loop adds names: the first list put into an empty view is taken over
    // unmarked, and its own additions must not make the view look populated.
    const bool was_empty = entries_.empty();
    for (const auto& e : entries_)
        if (permission::is_share(e->get_permissions()) && !other.contains(e->get_name()))
            e->set_permissions(e->get_permissions() | permission::kCombinedMissing);
    for (const auto& theirs : other.entries_) {
        const std::int32_t other_word = theirs->get_permissions();
        if (!permission::is_share(other_word))
            continue;
        std::int32_t word = 0;
        std::int32_t own_word = 0;
        if (get_permissions(theirs->get_name(), own_word)) {
            // Only the bits below the markers are compared. Own 499 and other 1 give the lower
            // value 1 plus the differs marker, 0x20000001.
            const std::int32_t d = other_word & permission::kLowBits;
            const std::int32_t e = own_word & permission::kLowBits;
            word = std::min(d, e) | (own_word & permission::kCombinedMissing);
            if (d != e || (own_word & permission::kCombinedDiffers) != 0)
                word |= permission::kCombinedDiffers;
        } else {
            // A name new to a view that already had entries was absent from an earlier list: word
            // 1 becomes 0x40000001.
            word = other_word | (was_empty ? 0 : permission::kCombinedMissing);
        }
        set_share(theirs->get_name(), word);
    }
}

// Adds the other list's shares to this one. For a name on both, the numerically larger low bits
// win and markers are dropped, so 1 and 499 give 499. Names found only here stay as they are.
void vellumcrest_object_share_list::unite(const vellumcrest_object_share_list& other)
{
    if (&other == this) {
        const vellumcrest_object_share_list same(other);
        unite(same);
        return;
    }
    for (const auto& theirs : other.entries_) {
        const std::int32_t other_word = theirs->get_permissions();
        if (!permission::is_share(other_word))
            continue;
        std::int32_t own_word = 0;
        if (get_permissions(theirs->get_name(), own_word))
            set_share(theirs->get_name(),
                      std::max(other_word & permission::kLowBits, own_word & permission::kLowBits));
        else
            set_share(theirs->get_name(), other_word);
    }
}

// Fills change with the steps from old_list to this list, discarding its earlier content. From
// a:1, b:499 to a:499, c:1 it records removals a:1 and b:499, and additions a:499 and c:1. Equal
// lists leave it empty. Whole words are compared, so a flipped removed bit counts as a change; a
// recorded word with a combined-view marker is fatal.
void vellumcrest_object_share_list::make_change(const vellumcrest_object_share_list& old_list,
                                                vellumcrest_object_share_list_change& change) const
{
    change.remove_all();
    for (const auto& now : entries_) {
        const entry* before = old_list.find_entry(now->get_name());
        if (before && before->get_permissions() == now->get_permissions())
            continue;
        if (before)
            change.remove(before->get_permissions(), before->get_name());
        change.add(now->get_permissions(), now->get_name());
    }
    // The first loop sees only names on the new list, so names that vanished need this second
    // pass.
    for (const auto& before : old_list.entries_)
        if (!find_entry(before->get_name()))
            change.remove(before->get_permissions(), before->get_name());
}
