#pragma once
// The share list of a shared object (and the member list of a share group):
// the users who may see it, each with a permission word
// (vellumcrest_share_permissions.h). Entries are kept sorted by name in
// ascending byte order, one entry per name; an entry whose word is negative
// was removed and is no longer a share. The share list timestamp is a change
// counter, not a time: 0 in a new list, 1 once its object exists, raised by
// one with every change of the list.
//
// A list read from outside may break the ordering: check_well_formed refuses
// such a list with a reason, and merges call it before anything else looks at
// the list. The fatal accessors (an iteration index out of range, unsharing an
// absent name) are for misuse by the program itself.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_entry.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class vellumcrest_object_share_list_change;

class vellumcrest_object_share_list : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 6;
    using entry = vellumcrest_object_share_list_entry;
    using hash_context = entry::hash_context;

    vellumcrest_object_share_list() = default;
    vellumcrest_object_share_list(const vellumcrest_object_share_list& other);
    vellumcrest_object_share_list& operator=(const vellumcrest_object_share_list& other);
    // Moving hands the entries over instead of cloning them.
    vellumcrest_object_share_list(vellumcrest_object_share_list&& other) noexcept = default;
    vellumcrest_object_share_list& operator=(vellumcrest_object_share_list&& other) noexcept = default;
    ~vellumcrest_object_share_list() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    // Version 1 has the same fields.
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 2; }
    // Refuses a list holding a null entry.
    void bufferize(vellumcrest_serializer& serializer) override;

    std::uint32_t get_share_list_timestamp() const { return share_list_timestamp_; }
    void set_share_list_timestamp(std::uint32_t timestamp) { share_list_timestamp_ = timestamp; }

    // --- Entries, removed ones included ---------------------------------------
    int get_entry_count() const { return static_cast<int>(entries_.size()); }
    // Fatal for an index out of range.
    const entry& get_entry(int index) const;

    // --- Queries --------------------------------------------------------------
    // Entries whose word is not negative.
    int get_share_count() const;
    // Index of the first share, -1 when there is none.
    int get_first_share() const;
    // The share at index (fatal unless index addresses a share), then index
    // moves to the next share or to -1 after the last.
    void get_next_share(int& index, std::string& name, std::int32_t& permissions) const;
    // False when the name is absent; otherwise the word, and true exactly when
    // it is a share.
    bool get_permissions(std::string_view name, std::int32_t& permissions) const;
    // Present and a share.
    bool contains(std::string_view name) const;

    // Each is true only for a share holding every bit of its mask.
    bool can_read(std::string_view name) const;
    bool can_lock(std::string_view name) const;
    bool can_override_lock(std::string_view name) const;
    bool can_modify_metadata(std::string_view name) const;
    bool can_edit_properties(std::string_view name) const;
    bool can_create_version(std::string_view name) const;
    bool can_rollback_version(std::string_view name) const;
    bool can_delete(std::string_view name) const;
    bool can_modify_share_list(std::string_view name) const;

    // Equal timestamps and, entry by entry, equal names and words.
    bool is_equal(const vellumcrest_object_share_list& other) const;

    // --- Edits ----------------------------------------------------------------
    // Inserts the name at its sorted position when absent, then sets its word.
    void set_share(const std::string& name, std::int32_t permissions);
    void set_full_share(const std::string& name);
    // Marks the entry removed, keeping its other bits. Fatal for an absent name.
    void unshare(std::string_view name);
    // Deletes the entry; false when absent.
    bool remove(std::string_view name);
    // Deletes every removed entry.
    void purge_unshared();
    void remove_all();
    // Makes other a copy of this list (timestamp and entries).
    void copy(vellumcrest_object_share_list& other) const;
    std::unique_ptr<vellumcrest_object_share_list> clone() const;

    // --- Several lists --------------------------------------------------------
    // Applies an edited view (possibly combined): shares the view no longer
    // holds are deleted, plain words of the view are taken, words carrying a
    // combined-view marker leave this list's entry as it is. True when this
    // list changed.
    bool update_from(const vellumcrest_object_share_list& view);
    // Adds one object's list to the combined view of several, called once per
    // object on a list that starts empty: the first list is copied as it is;
    // later ones mark names missing on either side with kCombinedMissing and
    // differing words with kCombinedDiffers, keeping the lowest word.
    void combine(const vellumcrest_object_share_list& other);
    // Adds the other list's shares: a name both share keeps the larger word.
    void unite(const vellumcrest_object_share_list& other);
    // The change from old_list to this list: for each name whose word differs,
    // a removal with the old word (when it had one) and an addition with the
    // new; for each name gone, a removal. Fatal when a word carries a
    // combined-view marker (check_well_formed refuses such lists first).
    void make_change(const vellumcrest_object_share_list& old_list,
                     vellumcrest_object_share_list_change& change) const;

    // --- Checks ---------------------------------------------------------------
    // What every new or changed list of an object must be: no combined-view
    // marker and no removed entry, at least one entry with every right, no
    // name twice. Refused with the logged reason otherwise.
    vc::Status validate() const;
    // What any list from outside must be before it is used: names strictly
    // ascending in byte order (sorted, no name twice) and no combined-view
    // marker. Removed entries are allowed.
    vc::Status check_well_formed() const;

    // Feeds the timestamp, then each entry's name and word (removed bit
    // cleared), in order, removed entries included.
    void hash(vellumcrest_crypto_manager& crypto, const hash_context& context) const;

private:
    // Index of the name, or -1 and the sorted position in insertion_index.
    int find(std::string_view name, int* insertion_index = nullptr) const;
    const entry* find_entry(std::string_view name) const;
    bool grants(std::string_view name, std::int32_t mask) const;

    std::uint32_t share_list_timestamp_ = 0;
    std::vector<std::unique_ptr<entry>> entries_;
};
