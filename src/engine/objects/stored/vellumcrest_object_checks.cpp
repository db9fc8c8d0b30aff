// The check that an object from outside passes before the version and lock
// queries run on it. Offsets and sizes of versions are covered by no
// signature, so the check cannot lean on the signature checks: a version
// range that overlaps another would let a download overwrite and cut the
// other version's bytes in the local datastream file.
#include "engine/objects/stored/vellumcrest_object.h"

#include "engine/foundation/containers/vellumcrest_sorted_search.h"

#include <algorithm>
#include <limits>

namespace {

constexpr const char* kCheckWellFormed = "vellumcrest_object::check_well_formed";

template <class T> bool has_missing_element(const std::vector<std::unique_ptr<T>>& array)
{
    return std::any_of(array.begin(), array.end(), [](const auto& element) { return !element; });
}

bool is_known_action(std::uint32_t code)
{
    return code >= static_cast<std::uint32_t>(vellumcrest_audit_action::create) &&
           code <= static_cast<std::uint32_t>(vellumcrest_audit_action::rollback_version);
}

vc::Status check_audits(const vellumcrest_object::audits_type& audits)
{
    for (std::size_t i = 0; i < audits.size(); ++i) {
        if (!is_known_action(audits[i]->get_action_code()))
            return vc::refuse(kCheckWellFormed, "invalid action code");
        if (i > 0 && audits[i]->get_sequence_number() <= audits[i - 1]->get_sequence_number())
            return vc::refuse(kCheckWellFormed, "audit sequence numbers not increasing");
    }
    return vc::Status::ok();
}

// Whether one of the first count versions (ids already checked to rise)
// has the id.
bool is_earlier_id(const vellumcrest_object::versions_type& versions, std::size_t count, std::int32_t id)
{
    const int found = vellumcrest_sorted_search(
        static_cast<int>(count),
        [&](int index) {
            const auto other =
                static_cast<std::int32_t>(versions[static_cast<std::size_t>(index)]->get_version_id());
            return other < id ? -1 : (other > id ? 1 : 0);
        },
        nullptr);
    return found >= 0;
}

vc::Status check_versions(const vellumcrest_object::versions_type& versions)
{
    constexpr std::int64_t kFileEnd = std::numeric_limits<std::int64_t>::max();
    std::int32_t previous_id = 0;
    std::int64_t previous_end = 0;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const vellumcrest_object_version& version = *versions[i];
        // Positive ids keep signed and unsigned order alike, and none of them
        // reads as "full version" (parent 0) or "no version" (-1).
        const auto id = static_cast<std::int32_t>(version.get_version_id());
        if (id <= previous_id)
            return vc::refuse(kCheckWellFormed, "version ids not increasing");
        previous_id = id;
        const auto parent = static_cast<std::int32_t>(version.get_parent_version_id());
        if (parent != 0 && (parent < 0 || !is_earlier_id(versions, i, parent)))
            return vc::refuse(kCheckWellFormed, "invalid parent version id");
        const std::int64_t size = version.get_datastream_size();
        const std::int64_t synchronized = version.get_synchronized_datastream_size();
        if (size < 0)
            return vc::refuse(kCheckWellFormed, "invalid datastream size");
        if (synchronized < 0 || synchronized > size)
            return vc::refuse(kCheckWellFormed, "invalid synchronized size");
        const std::int64_t offset = version.get_datastream_offset();
        if (offset < 0 || offset > kFileEnd - size)
            return vc::refuse(kCheckWellFormed, "invalid datastream offset");
        if (offset < previous_end)
            return vc::refuse(kCheckWellFormed, "overlapping datastream ranges");
        previous_end = offset + size;
    }
    return vc::Status::ok();
}

} // namespace

vc::Status vellumcrest_object::check_well_formed() const
{
    if (has_missing_element(audits_) || has_missing_element(object_keys_) || has_missing_element(versions_))
        return vc::refuse(kCheckWellFormed, "missing element");
    if (vc::Status status = share_list_.check_well_formed(); !status)
        return status;
    if (vc::Status status = unique_id_.check_well_formed(); !status)
        return status;
    if (vc::Status status = check_audits(audits_); !status)
        return status;
    return check_versions(versions_);
}
