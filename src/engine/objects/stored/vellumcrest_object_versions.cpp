// The version list of a stored object: lookups, the chain a version is
// rebuilt from, download planning and sizes. Each query relies on what
// check_well_formed accepts; a caller that asks for a version the object
// lacks, or for one in the wrong state, is a fatal program error.
#include "engine/objects/stored/vellumcrest_object.h"

#include "engine/foundation/containers/vellumcrest_sorted_search.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>

namespace {

// For an id that finds no version, including a parent id met on the way down a chain. A version
// that is found but in the wrong state is reported with kInvalidVersion.
constexpr const char* kInvalidVersionId = "invalid version id";
constexpr const char* kInvalidVersion = "invalid version";

// Version ids are compared as signed numbers.
int compare_ids(std::uint32_t left, std::uint32_t right)
{
    // The sign matters for the order: 0xFFFFFFFF becomes -1 and sorts before 1. Comparing instead
    // of subtracting keeps ids that lie far apart from overflowing.
    const auto l = static_cast<std::int32_t>(left);
    const auto r = static_cast<std::int32_t>(right);
    return l < r ? -1 : (l > r ? 1 : 0);
}

// What this client still lacks of the version, whether or not the office can serve it yet: size
// 1000 with 400 bytes held gives 600.
std::int64_t missing_bytes(const vellumcrest_object_version& version)
{
    return version.get_datastream_size() - version.get_synchronized_datastream_size();
}

// The office serves only the bytes it holds of a version still being
// uploaded, and its size grows with every chunk: a download plans complete
// versions only, and the version becomes downloadable once its last chunk
// arrives. Bytes fetched earlier stay counted, so the download continues
// from them.
std::int64_t bytes_to_download(const vellumcrest_object_version& version)
{
    return version.is_complete() ? missing_bytes(version) : 0;
}

} // namespace

// Searches versions_ by id, so the list must stay in ascending signed order. A negative index
// means the id is absent, which is fatal unless allow_missing is set. The returned pointer remains
// owned by versions_.
const vellumcrest_object_version* vellumcrest_object::fetch_version(std::uint32_t version_id, int* position,
                                                                    bool allow_missing) const
{
    const int index = vellumcrest_sorted_search(
        static_cast<int>(versions_.size()),
        [&](int i) {
            return compare_ids(versions_[static_cast<std::size_t>(i)]->get_version_id(), version_id);
        },
        position);
    if (index >= 0)
        return versions_[static_cast<std::size_t>(index)].get();
    if (!allow_missing)
        VC_FATAL_TEXT("vellumcrest_object::fetch_version", kInvalidVersionId);
    return nullptr;
}

vellumcrest_object_version* vellumcrest_object::fetch_version(std::uint32_t version_id, int* position,
                                                              bool allow_missing)
{
    const auto& self = *this;
    // The const overload does the search. The cast only takes back the const added through self,
    // since this overload runs on a non-const object.
    return const_cast<vellumcrest_object_version*>(self.fetch_version(version_id, position, allow_missing));
}

// Reads the audits from the back, and the first entry that says something about the version
// decides. After create 1, create 2, create 3, rollback 2, version 3 is rolled back because 2 <=
// 3, while version 1 passes the rollback and ends at its own creation. If version 3 is then
// created again, that entry is met first and the answer is false.
bool vellumcrest_object::is_version_rolled_back(std::uint32_t version_id) const
{
    const auto id = static_cast<std::int32_t>(version_id);
    for (auto audit = audits_.rbegin(); audit != audits_.rend(); ++audit) {
        const std::uint32_t code = (*audit)->get_action_code();
        if (code == static_cast<std::uint32_t>(vellumcrest_audit_action::create_version) &&
            (*audit)->get_version_id() == id)
            return false;
        // A rollback takes away the version it names and those with higher ids, hence <= here,
        // where a creation must match exactly.
        if (code == static_cast<std::uint32_t>(vellumcrest_audit_action::rollback_version) &&
            (*audit)->get_version_id() <= id)
            return true;
    }
    return false;
}

// Relies on the order of versions_, whose last element is the newest. The caller passes its own
// name, so that the fatal error for an empty list points to it.
const vellumcrest_object_version& vellumcrest_object::newest_version(const char* function) const
{
    if (versions_.empty())
        VC_FATAL(function);
    return *versions_.back();
}

std::uint32_t vellumcrest_object::get_test_delta_parent_version_id() const
{
    // An object without versions has no parent to offer, and 0 says so. Otherwise the newest
    // version is the parent, and it must be complete.
    if (versions_.empty())
        return 0;
    const vellumcrest_object_version& newest = *versions_.back();
    if (!newest.is_complete())
        VC_FATAL_TEXT("vellumcrest_object::get_test_delta_parent_version_id", kInvalidVersion);
    return newest.get_version_id();
}

vc::Status vellumcrest_object::get_version_upload_info(vellumcrest_crypto_manager& crypto,
                                                       vellumcrest_user& current_user,
                                                       std::uint32_t version_id, std::uint32_t& parent_id,
                                                       symmetric_key& datastream_key, ClearBuffer& iv,
                                                       std::int64_t& datastream_size) const
{
    static constexpr const char* kFunction = "vellumcrest_object::get_version_upload_info";
    symmetric_key object_key;
    // Unwrapping comes before the version checks: a key that cannot be opened is returned as a
    // status, while the checks below end the program.
    if (vc::Status status = unwrap_local_object_key(crypto, current_user, object_key); !status)
        return status;
    int position = 0;
    // Allows a missing version so that the fatal error carries this function's name instead of
    // that of fetch_version.
    const vellumcrest_object_version* version = fetch_version(version_id, &position, true);
    if (version == nullptr)
        VC_FATAL_TEXT(kFunction, kInvalidVersionId);
    // Upload information exists for one version at most: the last in the list, and only while it
    // is incomplete. Comparing pointers is enough, as both come from versions_, which cannot be
    // empty once a version was found.
    if (version != versions_.back().get() || version->is_complete())
        VC_FATAL_TEXT(kFunction, kInvalidVersion);
    if (vc::Status status = version->get_datastream_key(crypto, object_key, datastream_key); !status)
        return status;
    // Set after the last step that can fail, so a refusal leaves parent id, IV and size as the
    // caller had them.
    parent_id = version->get_parent_version_id();
    iv = version->get_datastream_iv();
    datastream_size = version->get_datastream_size();
    return vc::Status::ok();
}

// Serves a version at any position, complete or not, unlike get_version_upload_info. The memo is
// handed to the unwrapping of the object key; check_a and iv are set only once the datastream key
// is open.
vc::Status vellumcrest_object::get_version_datastream_key(vellumcrest_crypto_manager& crypto,
                                                          vellumcrest_user& current_user,
                                                          std::uint32_t version_id, ClearBuffer& check_a,
                                                          symmetric_key& datastream_key, ClearBuffer& iv,
                                                          vellumcrest_object_key_memo* memo) const
{
    symmetric_key object_key;
    if (vc::Status status = unwrap_local_object_key(crypto, current_user, object_key, memo); !status)
        return status;
    const vellumcrest_object_version* version = fetch_version(version_id, nullptr, true);
    if (version == nullptr)
        VC_FATAL_TEXT("vellumcrest_object::get_version_datastream_key", kInvalidVersionId);
    if (vc::Status status = version->get_datastream_key(crypto, object_key, datastream_key); !status)
        return status;
    check_a = version->get_datastream_check_a();
    iv = version->get_datastream_iv();
    return vc::Status::ok();
}

void vellumcrest_object::get_last_version_info(std::uint32_t& version_id, std::int32_t amount,
                                               double& create_time, bool& complete, std::int64_t& rest) const
{
    const vellumcrest_object_version& newest = newest_version("vellumcrest_object::get_last_version_info");
    version_id = newest.get_version_id();
    create_time = newest.get_create_time();
    complete = newest.is_complete();
    // In unsigned arithmetic, so that no amount can overflow.
    rest = static_cast<std::int64_t>(static_cast<std::uint64_t>(newest.get_datastream_offset()) +
                                     static_cast<std::uint64_t>(newest.get_datastream_size()) -
                                     static_cast<std::uint64_t>(static_cast<std::int64_t>(amount)));
}

// Follows parent ids in a single pass from the newest version down and lists the chain base first.
// With 1 full and 2 and 3 both deltas on 1, asking for 3 takes 3, skips 2, takes 1 and yields {1,
// 3}.
void vellumcrest_object::get_version_reconstruction_chain(std::uint32_t version_id,
                                                          std::vector<std::uint32_t>& version_ids,
                                                          bool& incomplete, int& start_index) const
{
    static constexpr const char* kFunction = "vellumcrest_object::get_version_reconstruction_chain";
    // Ids are inserted at the front, so anything already in the vector would end up as the tail of
    // the chain.
    if (!version_ids.empty())
        VC_FATAL(kFunction);
    start_index = 0;
    incomplete = false;
    std::uint32_t wanted = version_id;
    for (auto version = versions_.rbegin(); version != versions_.rend(); ++version) {
        if ((*version)->get_version_id() != wanted)
            continue;
        version_ids.insert(version_ids.begin(), wanted);
        // Uses missing_bytes and not bytes_to_download, so a version still being uploaded also
        // marks the chain incomplete when bytes of it are lacking. The walk goes on, and the ids
        // are listed in full either way.
        if (missing_bytes(**version) != 0)
            incomplete = true;
        if (!(*version)->is_delta())
            return;
        // The loop continues from here towards older versions, so a parent must stand before its
        // delta in versions_.
        wanted = (*version)->get_parent_version_id();
    }
    // Reached when the requested id or one of the parents was not found before the list ended.
    VC_FATAL_TEXT(kFunction, kInvalidVersionId);
}

// Fills three parallel vectors, oldest version first, until the budget is spent. With a budget of
// 100 and versions lacking 60 and 80 bytes, the counts are 60 and 40, and versions after them are
// left for the next call.
void vellumcrest_object::get_next_download_chunks(std::int64_t budget,
                                                  std::vector<std::uint32_t>& version_ids,
                                                  std::vector<std::int64_t>& offsets,
                                                  std::vector<std::int64_t>& counts,
                                                  bool& all_synchronized) const
{
    version_ids.clear();
    offsets.clear();
    counts.clear();
    all_synchronized = true;
    for (const auto& version : versions_) {
        const std::int64_t missing = bytes_to_download(*version);
        if (missing == 0)
            continue;
        // Cleared before the budget is looked at, so the flag is right even when the loop returns
        // early. Versions still being uploaded do not clear it.
        all_synchronized = false;
        // A budget of zero or less gives a count of 0: the first version lacking bytes is still
        // listed, then the loop ends.
        const std::int64_t count = std::max<std::int64_t>(0, std::min(budget, missing));
        version_ids.push_back(version->get_version_id());
        offsets.push_back(version->get_synchronized_datastream_size());
        counts.push_back(count);
        budget -= count;
        if (budget < 1)
            return;
    }
}

std::int64_t vellumcrest_object::get_total_versions_size() const
{
    std::int64_t total = 0;
    for (const auto& version : versions_)
        total += version->get_datastream_size();
    return total;
}

// The sum get_next_download_chunks would plan with an unlimited budget. Zero can therefore still
// leave bytes lacking in a version whose upload is unfinished.
std::int64_t vellumcrest_object::get_unsynchronized_size() const
{
    std::int64_t total = 0;
    for (const auto& version : versions_)
        total += bytes_to_download(*version);
    return total;
}

// Forgets the bytes held, so the next download plan starts each complete version at offset 0.
void vellumcrest_object::reset_synchronized_sizes()
{
    for (const auto& version : versions_)
        version->set_synchronized_datastream_size(0);
}

// Sizes 300 and 100 with 200 and 0 bytes held give 200 / 400 = 0.5. A version still being uploaded
// counts in the total, so the fraction can stay below 1 while get_unsynchronized_size is 0.
double vellumcrest_object::get_transfer_fraction() const
{
    const std::int64_t total = get_total_versions_size();
    if (total == 0)
        return 0.0;
    std::int64_t held = 0;
    for (const auto& version : versions_)
        held += version->get_synchronized_datastream_size();
    // Converted before dividing, since an integer division would give 0 until everything is held.
    return static_cast<double>(held) / static_cast<double>(total);
}
