// Storage, queries and edits of a share list, and its digest.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"

#include "engine/foundation/containers/vellumcrest_clone_owned.h"
#include "engine/foundation/containers/vellumcrest_sorted_search.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <algorithm>

namespace permission = vc::share_permission;

// The entries are held by unique_ptr, so they have to be cloned; afterwards an edit to one list
// does not reach the other.
vellumcrest_object_share_list::vellumcrest_object_share_list(const vellumcrest_object_share_list& other)
    : vellumcrest_serialized_object(other), share_list_timestamp_(other.share_list_timestamp_),
      entries_(vc::clone_owned(other.entries_))
{}

vellumcrest_object_share_list&
vellumcrest_object_share_list::operator=(const vellumcrest_object_share_list& other)
{
    if (this != &other) {
        vellumcrest_serialized_object::operator=(other);
        share_list_timestamp_ = other.share_list_timestamp_;
        entries_ = vc::clone_owned(other.entries_);
    }
    return *this;
}

void vellumcrest_object_share_list::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(share_list_timestamp_);
    // Entries arrive in whatever order the data holds them; nothing here sorts them or checks for
    // duplicates. That is left to check_well_formed.
    serializer.bufferize(entries_);
    // Every operation reads each entry; a list with a hole is not a list.
    if (std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return !e; })) {
        // Emptied before fail, so no query can meet a null entry afterwards.
        entries_.clear();
        vellumcrest_serializer::fail("vellumcrest_object_share_list::bufferize: missing entry");
    }
}

const vellumcrest_object_share_list::entry& vellumcrest_object_share_list::get_entry(int index) const
{
    if (index < 0 || index >= get_entry_count())
        VC_FATAL("vellumcrest_object_share_list::get_entry");
    return *entries_[static_cast<std::size_t>(index)];
}

// Relies on entries_ being sorted by name, so a list from outside has to pass check_well_formed
// first. Removed entries are found too; callers look at the word to tell them apart. In a list of
// "a" and "c", searching "b" gives -1 and insertion position 1.
int vellumcrest_object_share_list::find(std::string_view name, int* insertion_index) const
{
    return vellumcrest_find_sorted_name(entries_, name, insertion_index,
                                        [](const entry& e) -> const std::string& { return e.get_name(); });
}

const vellumcrest_object_share_list::entry*
vellumcrest_object_share_list::find_entry(std::string_view name) const
{
    const int index = find(name);
    return index < 0 ? nullptr : entries_[static_cast<std::size_t>(index)].get();
}

// --- Queries -------------------------------------------------------------------

int vellumcrest_object_share_list::get_share_count() const
{
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return permission::is_share(e->get_permissions());
    }));
}

// Skips removed entries, so the result need not be 0 even when the list has entries. The index is
// the starting point for get_next_share.
int vellumcrest_object_share_list::get_first_share() const
{
    for (int i = 0; i < get_entry_count(); ++i)
        if (permission::is_share(entries_[static_cast<std::size_t>(i)]->get_permissions()))
            return i;
    return -1;
}

void vellumcrest_object_share_list::get_next_share(int& index, std::string& name,
                                                   std::int32_t& permissions) const
{
    // The -1 that ends an iteration is itself fatal here, so callers must test index before each
    // call. Removing the entry at index between calls can also make the index invalid.
    if (index < 0 || index >= get_entry_count() ||
        !permission::is_share(entries_[static_cast<std::size_t>(index)]->get_permissions()))
        VC_FATAL("vellumcrest_object_share_list::get_next_share");
    const entry& current = *entries_[static_cast<std::size_t>(index)];
    name = current.get_name();
    permissions = current.get_permissions();
    // Moves past removed entries in advance. For words 5, negative, 7, the call with index 0
    // returns 5 and sets index to 2; the next returns 7 and sets it to -1.
    for (++index; index < get_entry_count(); ++index)
        if (permission::is_share(entries_[static_cast<std::size_t>(index)]->get_permissions()))
            return;
    index = -1;
}

bool vellumcrest_object_share_list::get_permissions(std::string_view name, std::int32_t& permissions) const
{
    const entry* found = find_entry(name);
    if (!found)
        return false;
    // The word is handed out for a removed entry as well, although the result is false. For an
    // absent name permissions keeps the caller's value.
    permissions = found->get_permissions();
    return permission::is_share(permissions);
}

bool vellumcrest_object_share_list::contains(std::string_view name) const
{
    std::int32_t permissions = 0;
    return get_permissions(name, permissions);
}

bool vellumcrest_object_share_list::grants(std::string_view name, std::int32_t mask) const
{
    const entry* found = find_entry(name);
    // An absent name is simply refused, not fatal, so the can_ queries may be asked about any
    // user.
    return found && permission::grants(found->get_permissions(), mask);
}

bool vellumcrest_object_share_list::can_read(std::string_view name) const
{
    return grants(name, permission::kRead);
}

bool vellumcrest_object_share_list::can_lock(std::string_view name) const
{
    return grants(name, permission::kLock);
}

bool vellumcrest_object_share_list::can_override_lock(std::string_view name) const
{
    return grants(name, permission::kOverrideLock);
}

bool vellumcrest_object_share_list::can_modify_metadata(std::string_view name) const
{
    return grants(name, permission::kModifyMetadata);
}

bool vellumcrest_object_share_list::can_edit_properties(std::string_view name) const
{
    return grants(name, permission::kEditProperties);
}

bool vellumcrest_object_share_list::can_create_version(std::string_view name) const
{
    return grants(name, permission::kCreateVersion);
}

bool vellumcrest_object_share_list::can_rollback_version(std::string_view name) const
{
    return grants(name, permission::kRollbackVersion);
}

bool vellumcrest_object_share_list::can_delete(std::string_view name) const
{
    return grants(name, permission::kDelete);
}

bool vellumcrest_object_share_list::can_modify_share_list(std::string_view name) const
{
    return grants(name, permission::kModifyShareList);
}

bool vellumcrest_object_share_list::is_equal(const vellumcrest_object_share_list& other) const
{
    // The size test also keeps the loop below within the other list's entries.
    if (share_list_timestamp_ != other.share_list_timestamp_ || entries_.size() != other.entries_.size())
        return false;
    // Comparing by position is enough because both lists are sorted with one entry per name.
    // Removed entries count, so a list before and after purge_unshared can differ.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->get_name() != other.entries_[i]->get_name() ||
            entries_[i]->get_permissions() != other.entries_[i]->get_permissions())
            return false;
    return true;
}

// --- Edits ---------------------------------------------------------------------

void vellumcrest_object_share_list::set_share(const std::string& name, std::int32_t permissions)
{
    // Like the other edits here, this leaves the timestamp alone; raising it is up to the caller.
    int insertion = 0;
    const int index = find(name, &insertion);
    if (index >= 0) {
        // Overwrites the whole word, so a removed entry given a non-negative word becomes a share
        // again.
        entries_[static_cast<std::size_t>(index)]->set(name, permissions);
        return;
    }
    // Inserting at the position find reported keeps the order that later searches depend on.
    entries_.insert(entries_.begin() + insertion, std::make_unique<entry>(name, permissions));
}

void vellumcrest_object_share_list::set_full_share(const std::string& name)
{
    set_share(name, permission::kManager);
}

void vellumcrest_object_share_list::unshare(std::string_view name)
{
    const int index = find(name);
    if (index < 0)
        VC_FATAL("vellumcrest_object_share_list::unshare");
    entry& found = *entries_[static_cast<std::size_t>(index)];
    // The removed bit makes the word negative, so the entry stops being a share but keeps its
    // place and its other bits. Unsharing it a second time changes nothing.
    found.set_permissions(found.get_permissions() | permission::kRemoved);
}

bool vellumcrest_object_share_list::remove(std::string_view name)
{
    const int index = find(name);
    if (index < 0)
        return false;
    // Unlike unshare, this leaves no trace of the name, and the indexes of later entries drop by
    // one.
    entries_.erase(entries_.begin() + index);
    return true;
}

void vellumcrest_object_share_list::purge_unshared()
{
    // The remaining entries keep their relative order, so no new sort is needed.
    std::erase_if(entries_, [](const auto& e) { return !permission::is_share(e->get_permissions()); });
}

void vellumcrest_object_share_list::remove_all()
{
    entries_.clear();
}

void vellumcrest_object_share_list::copy(vellumcrest_object_share_list& other) const
{
    // Copying onto itself is a no-op. Otherwise other's previous entries are replaced, not merged.
    if (&other == this)
        return;
    other.share_list_timestamp_ = share_list_timestamp_;
    other.entries_ = vc::clone_owned(entries_);
}

std::unique_ptr<vellumcrest_object_share_list> vellumcrest_object_share_list::clone() const
{
    return std::make_unique<vellumcrest_object_share_list>(*this);
}

// --- Digest --------------------------------------------------------------------

void vellumcrest_object_share_list::hash(vellumcrest_crypto_manager& crypto,
                                         const hash_context& context) const
{
    // The timestamp goes in first, so even an empty list feeds something, and two lists with equal
    // entries but different timestamps feed different input.
    entry::hash_value(crypto, context, share_list_timestamp_);
    // The sorted order makes the input independent of the order in which names were added.
    for (const auto& e : entries_)
        e->hash(crypto, context);
}
