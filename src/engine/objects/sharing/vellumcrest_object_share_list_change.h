#pragma once
// The difference between two share lists, as an object's audit records it:
// the additions (name and new word, in the order they were recorded) and the
// removals (name and old word). A word that changed appears as a removal of
// the old word and an addition of the new one.
//
// Recording a word that carries a combined-view marker, or reading past the
// last entry, is a fatal misuse; a change read from outside is checked with
// check_well_formed first.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_entry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_object_share_list_change : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 7;
    using entry = vellumcrest_object_share_list_entry;
    using hash_context = entry::hash_context;

    vellumcrest_object_share_list_change() = default;
    vellumcrest_object_share_list_change(const vellumcrest_object_share_list_change& other);
    vellumcrest_object_share_list_change& operator=(const vellumcrest_object_share_list_change& other);
    ~vellumcrest_object_share_list_change() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    // Refuses a change holding a null entry.
    void bufferize(vellumcrest_serializer& serializer) override;

    // Append one entry; fatal for a word with a combined-view marker.
    void add(std::int32_t permissions, const std::string& name);
    void remove(std::int32_t permissions, const std::string& name);

    int get_addition_count() const { return static_cast<int>(additions_.size()); }
    int get_removal_count() const { return static_cast<int>(removals_.size()); }
    bool is_empty() const { return additions_.empty() && removals_.empty(); }
    // The entry at index (fatal out of range): its name, its word without the
    // removed bit and that bit as removed; index moves on, to -1 after the last.
    void get_next_addition(int& index, std::string& name, std::int32_t& permissions, bool& removed) const;
    void get_next_removal(int& index, std::string& name, std::int32_t& permissions, bool& removed) const;

    void remove_all();
    // Makes other a copy of this change.
    void copy(vellumcrest_object_share_list_change& other) const;

    // No word carries a combined-view marker; refused with the logged reason
    // otherwise.
    vc::Status check_well_formed() const;

    // Feeds each addition's name and word (removed bit cleared), the value
    // 0xFFFFFFFF, then each removal the same way.
    void hash(vellumcrest_crypto_manager& crypto, const hash_context& context) const;

private:
    std::vector<std::unique_ptr<entry>> additions_;
    std::vector<std::unique_ptr<entry>> removals_;
};
