/*
 * Keeps two owned lists of share-list entries, additions and removals, and records, reads back,
 * serializes, copies and hashes them. Recording goes through one append helper and reading through
 * one cursor helper, each told the public method's name so that a fatal error names the method
 * that was misused. Entries that arrive through bufferize skip append's marker test, so
 * check_well_formed has to run on a change from outside before its words are used. The other
 * methods dereference entries without a null test and rely on bufferize to keep nulls out.
 */
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"

#include "engine/foundation/containers/vellumcrest_clone_owned.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"

#include <algorithm>

namespace permission = vc::share_permission;

namespace {

using entries = std::vector<std::unique_ptr<vellumcrest_object_share_list_entry>>;

bool has_marker(const entries& list)
{
    return std::any_of(list.begin(), list.end(), [](const auto& e) {
        return (e->get_permissions() & permission::kCombinedMarkers) != 0;
    });
}

// Tests the word before storing it, so no marked word enters a list by this path. Duplicate names
// are accepted and the recording order is kept, which hash and the readers both follow.
void append(entries& list, std::int32_t permissions, const std::string& name, const char* function)
{
    if ((permissions & permission::kCombinedMarkers) != 0)
        VC_FATAL(function);
    list.push_back(std::make_unique<vellumcrest_object_share_list_entry>(name, permissions));
}

// Reads one entry and moves the cursor. With two entries, index 0 yields the first and becomes 1;
// index 1 yields the second and becomes -1, which ends the loop. An empty list has no valid start
// index, so callers test the count first.
void get_next(const entries& list, int& index, std::string& name, std::int32_t& permissions, bool& removed,
              const char* function)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        VC_FATAL(function);
    const auto& current = *list[static_cast<std::size_t>(index)];
    name = current.get_name();
    // A word of 0x80000001 comes out as permissions 1 with removed set to true.
    permissions = permission::without_removed(current.get_permissions());
    removed = !permission::is_share(current.get_permissions());
    ++index;
    if (static_cast<std::size_t>(index) >= list.size())
        index = -1;
}

} // namespace

// The lists hold unique_ptr, which cannot be copied, so each entry is cloned and the two changes
// share none.
vellumcrest_object_share_list_change::vellumcrest_object_share_list_change(
    const vellumcrest_object_share_list_change& other)
    : vellumcrest_serialized_object(other), additions_(vc::clone_owned(other.additions_)),
      removals_(vc::clone_owned(other.removals_))
{}

vellumcrest_object_share_list_change&
vellumcrest_object_share_list_change::operator=(const vellumcrest_object_share_list_change& other)
{
    if (this != &other) {
        vellumcrest_serialized_object::operator=(other);
        additions_ = vc::clone_owned(other.additions_);
        removals_ = vc::clone_owned(other.removals_);
    }
    return *this;
}

void vellumcrest_object_share_list_change::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(additions_);
    serializer.bufferize(removals_);
    const auto has_hole = [](const entries& list) {
        return std::any_of(list.begin(), list.end(), [](const auto& e) { return !e; });
    };
    // Clearing comes before the failure is reported, so the object is left empty rather than
    // holding null entries that later calls would dereference.
    if (has_hole(additions_) || has_hole(removals_)) {
        remove_all();
        vellumcrest_serializer::fail("vellumcrest_object_share_list_change::bufferize: missing entry");
    }
}

void vellumcrest_object_share_list_change::add(std::int32_t permissions, const std::string& name)
{
    append(additions_, permissions, name, "vellumcrest_object_share_list_change::add");
}

void vellumcrest_object_share_list_change::remove(std::int32_t permissions, const std::string& name)
{
    append(removals_, permissions, name, "vellumcrest_object_share_list_change::remove");
}

void vellumcrest_object_share_list_change::get_next_addition(int& index, std::string& name,
                                                             std::int32_t& permissions, bool& removed) const
{
    get_next(additions_, index, name, permissions, removed,
             "vellumcrest_object_share_list_change::get_next_addition");
}

void vellumcrest_object_share_list_change::get_next_removal(int& index, std::string& name,
                                                            std::int32_t& permissions, bool& removed) const
{
    get_next(removals_, index, name, permissions, removed,
             "vellumcrest_object_share_list_change::get_next_removal");
}

void vellumcrest_object_share_list_change::remove_all()
{
    additions_.clear();
    removals_.clear();
}

// Replaces the two lists of other; unlike operator=, it does not assign the base class part.
void vellumcrest_object_share_list_change::copy(vellumcrest_object_share_list_change& other) const
{
    if (&other == this)
        return;
    other.additions_ = vc::clone_owned(additions_);
    other.removals_ = vc::clone_owned(removals_);
}

vc::Status vellumcrest_object_share_list_change::check_well_formed() const
{
    if (has_marker(additions_) || has_marker(removals_))
        return vc::refuse("vellumcrest_object_share_list_change::check_well_formed",
                          "combined-view permissions");
    return vc::Status::ok();
}

// The digest depends on the order of entries within each list, so the same entries recorded in
// another order hash differently.
void vellumcrest_object_share_list_change::hash(vellumcrest_crypto_manager& crypto,
                                                const hash_context& context) const
{
    for (const auto& e : additions_)
        e->hash(crypto, context);
    // Separates the additions from the removals, so that moving an entry from
    // one side to the other changes the digest.
    entry::hash_value(crypto, context, 0xFFFFFFFFu);
    for (const auto& e : removals_)
        e->hash(crypto, context);
}
