/*
 * Builds share lists from plain pairs, turns lists and changes into short text, and replays a
 * change to check it against its old list. For stored forms the real classes would not write,
 * small substitute classes carry the real class tags and emit entries just as given;
 * serialize_to_bytes frames them. read_stored feeds such bytes to the engine's object builder and
 * hands back the real types. The text and replay code both walk a change through an index that the
 * change itself advances.
 */
#include "support/share_list_samples.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "support/serializable_test_objects.h"

namespace vc::test {

namespace permission = vc::share_permission;

vellumcrest_object_share_list make_share_list(std::uint32_t timestamp, const share_entries& entries)
{
    vellumcrest_object_share_list list;
    list.set_share_list_timestamp(timestamp);
    for (const auto& [name, word] : entries)
        list.set_share(name, word);
    return list;
}

vellumcrest_object_share_list make_share_list(const share_entries& entries)
{
    return make_share_list(0, entries);
}

std::string describe_word(std::int32_t word)
{
    // The low bits are printed as a decimal number and the rest as suffixes in a fixed order: low
    // bits of 1 with both markers set on a live share give 1+29+30.
    std::string text = std::to_string(word & permission::kLowBits);
    if (word & permission::kCombinedDiffers)
        text += "+29";
    if (word & permission::kCombinedMissing)
        text += "+30";
    if (!permission::is_share(word))
        text += " removed";
    return text;
}

std::string describe(const vellumcrest_object_share_list& list)
{
    std::string text;
    for (int i = 0; i < list.get_entry_count(); ++i) {
        const auto& entry = list.get_entry(i);
        text += (i ? ", " : "") + entry.get_name() + " " + describe_word(entry.get_permissions());
    }
    return text;
}

std::string describe(const vellumcrest_object_share_list_change& change)
{
    std::string text;
    // Both halves of a change share this walk. get_next moves index on by reference, and the loop
    // ends once it turns negative. An empty half starts at -1, so get_next is not asked for an
    // entry that is not there.
    const auto walk = [&](const char* sign, int count, auto get_next) {
        for (int index = count ? 0 : -1; index >= 0;) {
            std::string name;
            std::int32_t word = 0;
            bool removed = false;
            get_next(index, name, word, removed);
            // The removed flag arrives apart from the word, so it is merged back in for
            // describe_word to print.
            text += (text.empty() ? "" : ", ") + (sign + name) + " " +
                    describe_word(removed ? word | permission::kRemoved : word);
        }
    };
    walk("+", change.get_addition_count(),
         [&](int& i, std::string& n, std::int32_t& w, bool& r) { change.get_next_addition(i, n, w, r); });
    walk("-", change.get_removal_count(),
         [&](int& i, std::string& n, std::int32_t& w, bool& r) { change.get_next_removal(i, n, w, r); });
    return text;
}

bool replay_change(const vellumcrest_object_share_list& old_list,
                   const vellumcrest_object_share_list_change& change, vellumcrest_object_share_list& out)
{
    old_list.copy(out);
    std::string name;
    std::int32_t word = 0;
    bool removed = false;
    // Removals go first because a changed word appears as both a removal and an addition of the
    // same name. With b 1 in the old list and the change +b 499, -b 1, this order leaves b 499;
    // the other order would delete the new b.
    for (int index = change.get_removal_count() ? 0 : -1; index != -1;) {
        change.get_next_removal(index, name, word, removed);
        std::int32_t old_word = 0;
        // The word is compared with the one in old_list, since out is already being altered. On a
        // mismatch out keeps the removals made so far.
        old_list.get_permissions(name, old_word);
        if (!out.remove(name) || old_word != (removed ? word | permission::kRemoved : word))
            return false;
    }
    for (int index = change.get_addition_count() ? 0 : -1; index != -1;) {
        change.get_next_addition(index, name, word, removed);
        out.set_share(name, removed ? word | permission::kRemoved : word);
    }
    return true;
}

namespace {

// The stored forms, written field by field as the real classes read them but
// without their ordering or completeness.
class StoredEntry : public vellumcrest_serialized_object
{
public:
    StoredEntry() = default;
    StoredEntry(const stored_entry& entry, std::uint32_t version)
        : name_(entry.name), bits_(static_cast<std::uint32_t>(entry.word)), version_(version)
    {}
    // Taking the real entry's tag is what lets the reader build a real entry from these bytes.
    std::uint32_t get_class_tag() const override { return vellumcrest_object_share_list_entry::kClassTag; }
    // Minimum and current version both report the requested one, so the entry claims no other
    // version.
    std::uint32_t get_minimum_class_version() const override { return version_; }
    std::uint32_t get_class_version() const override { return version_; }
    void bufferize(vellumcrest_serializer& s) override
    {
        s.bufferize(name_);
        s.bufferize(bits_);
    }

private:
    std::string name_;
    std::uint32_t bits_ = 0;
    std::uint32_t version_ = 2;
};

using StoredEntries = std::vector<std::unique_ptr<StoredEntry>>;

StoredEntries stored_entries(const std::vector<stored_entry>& entries, std::uint32_t version)
{
    StoredEntries result;
    // Order, repeats and gaps are kept: nothing is sorted or merged, and a missing entry takes up
    // its place as a null pointer.
    for (const stored_entry& entry : entries)
        result.push_back(entry.missing ? nullptr : std::make_unique<StoredEntry>(entry, version));
    return result;
}

// Serves as a list or a change, depending on the tag: a list is written with its timestamp and one
// array, a change with two arrays and no timestamp. Callers fill arrays in stored order.
class StoredObject : public vellumcrest_serialized_object
{
public:
    StoredObject(std::uint32_t tag, std::uint32_t version) : tag_(tag), version_(version) {}
    std::uint32_t get_class_tag() const override { return tag_; }
    std::uint32_t get_minimum_class_version() const override { return version_; }
    std::uint32_t get_class_version() const override { return version_; }
    void bufferize(vellumcrest_serializer& s) override
    {
        if (tag_ == vellumcrest_object_share_list::kClassTag)
            s.bufferize(timestamp);
        for (StoredEntries& array : arrays)
            s.bufferize(array);
    }

    std::uint32_t timestamp = 0;
    std::vector<StoredEntries> arrays;

private:
    std::uint32_t tag_;
    std::uint32_t version_;
};

template <class T> vc::Status read_stored(const std::vector<std::uint8_t>& stored, std::unique_ptr<T>& out)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    vc::Status status =
        try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                        &vellumcrest_engine_serializer::object_builder, T::kClassTag, object);
    // The cast relies on T::kClassTag having been passed as the expected tag. out is replaced
    // whatever the status, so its former object is gone after a failed read too.
    out.reset(static_cast<T*>(object.release()));
    return status;
}

} // namespace

std::vector<std::uint8_t> stored_share_list(std::uint32_t timestamp, const std::vector<stored_entry>& entries,
                                            std::uint32_t version)
{
    StoredObject list(vellumcrest_object_share_list::kClassTag, version);
    list.timestamp = timestamp;
    list.arrays.push_back(stored_entries(entries, version));
    return serialize_to_bytes(list);
}

std::vector<std::uint8_t> stored_share_list_change(const std::vector<stored_entry>& additions,
                                                   const std::vector<stored_entry>& removals,
                                                   std::uint32_t version)
{
    StoredObject change(vellumcrest_object_share_list_change::kClassTag, version);
    // Additions must be pushed before removals, as the arrays are written in this order and carry
    // nothing that tells them apart.
    change.arrays.push_back(stored_entries(additions, version));
    change.arrays.push_back(stored_entries(removals, version));
    return serialize_to_bytes(change);
}

vc::Status read_share_list(const std::vector<std::uint8_t>& stored,
                           std::unique_ptr<vellumcrest_object_share_list>& out)
{
    return read_stored(stored, out);
}

vc::Status read_share_list_change(const std::vector<std::uint8_t>& stored,
                                  std::unique_ptr<vellumcrest_object_share_list_change>& out)
{
    return read_stored(stored, out);
}

} // namespace vc::test
