// Reads arbitrary bytes as a stored object record the way records from the
// server are read (the try-form of the serializer), and for an object that
// check_well_formed accepts runs every version query, the lock state and the
// audit queries, copies, and the key and header reads with a local user's
// keys. Nothing may crash or end the process, and what the queries answer
// must agree with the object they were asked about. The signature checks run
// on the object as it came, and on a copy whose every audit, signature and
// version the local user signed anew, which only a trail that lacks its
// Create or names a version it neither holds nor rolled back may fail.
//
// Input: a first byte with the low bit set is taken as a whole envelope as it
// stands; otherwise the rest of the input is wrapped in an envelope with a
// correct checksum, so that mutations reach the record's reader.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored_object_test_support.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "fatal_input_capture.h"
#include "support/key_session.h"
#include "support/serializable_test_objects.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using symmetric_key = vellumcrest_object::symmetric_key;
using object_ptr = std::unique_ptr<vellumcrest_serialized_object>;

struct Fixture
{
    vc::test::KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    // The local user: its keys are open in the session.
    std::unique_ptr<vellumcrest_user> reader =
        vc::test::make_user_with_keys(crypto, "fuzz reader", "reader pass phrase");
    // An object key of the reader's, as the local database keeps it.
    vellumcrest_object keyed;
    symmetric_key object_key = vc::test::give_local_object_key(crypto, *reader, keyed, 0);
    // Where the checks find authors: the reader alone.
    vc::test::TestUserSource users = [this] {
        vc::test::TestUserSource source;
        source.add(*reader);
        return source;
    }();
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

std::unique_ptr<vellumcrest_object> read_object(const std::uint8_t* data, std::size_t size)
{
    object_ptr object;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(size), data,
                                         &vellumcrest_engine_serializer::object_builder,
                                         vellumcrest_object::kClassTag, object))
        return nullptr;
    auto* stored = dynamic_cast<vellumcrest_object*>(object.get());
    if (stored == nullptr)
        std::abort();
    object.release();
    return std::unique_ptr<vellumcrest_object>(stored);
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void query_audits(const vellumcrest_object& object)
{
    std::string user;
    std::int64_t time = 0;
    std::uint64_t token = 0;
    const bool locked = object.get_lock_state(user, time, token);
    require(token == object.get_lock_token());
    require(locked || (user.empty() && time == 0));
    (void)object.audits_change_metadata();
    (void)object.audits_change_share_list();
    (void)object.audits_override_lock();
    // Modify flags are asked of changes only, which never hold a Create.
    bool change = true;
    for (const auto& audit : object.audits())
        change = change && audit->get_action_code() != 1;
    if (change)
        (void)object.get_modify_flags();
}

void query_version(const vellumcrest_object& object, std::size_t index)
{
    const vellumcrest_object_version& version = *object.versions()[index];
    const std::uint32_t id = version.get_version_id();
    int position = -1;
    require(object.fetch_version(id, &position, false) == &version);
    // The next id, unless it wraps to a negative one, belongs right after it.
    if (id < static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) &&
        object.fetch_version(id + 1, &position, true) == nullptr)
        require(position == static_cast<int>(index) + 1);
    (void)object.is_version_rolled_back(id);

    std::vector<std::uint32_t> chain;
    bool incomplete = false;
    int start = -1;
    object.get_version_reconstruction_chain(id, chain, incomplete, start);
    require(!chain.empty() && chain.back() == id && start == 0);
    require(!object.fetch_version(chain.front(), nullptr, false)->is_delta());
}

void query_versions(const vellumcrest_object& object)
{
    for (std::size_t index = 0; index < object.versions().size(); ++index)
        query_version(object, index);
    int position = -1;
    require(object.fetch_version(0, &position, true) == nullptr && position == 0);

    if (object.versions().empty() || object.versions().back()->is_complete())
        (void)object.get_test_delta_parent_version_id();
    if (!object.versions().empty()) {
        for (const std::int32_t amount :
             {0, 1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
            std::uint32_t id = 0;
            double create_time = 0;
            bool complete = false;
            std::int64_t rest = 0;
            object.get_last_version_info(id, amount, create_time, complete, rest);
            require(id == object.versions().back()->get_version_id());
        }
    }

    const std::int64_t total = object.get_total_versions_size();
    const std::int64_t missing = object.get_unsynchronized_size();
    require(total >= 0 && missing >= 0 && missing <= total);
    const double fraction = object.get_transfer_fraction();
    require(fraction >= 0.0 && fraction <= 1.0);
    for (const std::int64_t budget :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{4096}, std::numeric_limits<std::int64_t>::max()}) {
        std::vector<std::uint32_t> ids;
        std::vector<std::int64_t> offsets;
        std::vector<std::int64_t> counts;
        bool all_synchronized = false;
        object.get_next_download_chunks(budget, ids, offsets, counts, all_synchronized);
        require(ids.size() == offsets.size() && ids.size() == counts.size());
        require(all_synchronized == (missing == 0) && all_synchronized == ids.empty());
        std::int64_t fetched = 0;
        for (const std::int64_t count : counts) {
            require(count >= 0);
            fetched += count;
        }
        require(fetched <= budget && fetched <= missing);
    }
}

void query_copies(vellumcrest_object& object)
{
    const auto written = vc::test::serialize_to_bytes(object);
    auto copy = object.clone();
    require(vc::test::serialize_to_bytes(*copy) == written);
    copy->reset_synchronized_sizes();
    // With nothing held, every complete version is to download in full; a
    // version still being uploaded is not to download at all.
    std::int64_t complete_size = 0;
    for (const auto& version : copy->versions())
        if (version->is_complete())
            complete_size += version->get_datastream_size();
    require(copy->get_unsynchronized_size() == complete_size);
    require(copy->check_well_formed().is_ok());
}

// The object's own keys (hostile bytes) with the reader's keys, then the
// reader's object key over the object's header key and version keys: each
// may be refused, none may end the process. Last, a header the reader writes
// must read back.
void query_keys(Fixture& f, const vellumcrest_object& object)
{
    object_ptr header;
    object_ptr metadata;
    (void)object.get_header(f.crypto, *f.reader, &vellumcrest_engine_serializer::object_builder,
                            vellumcrest_global_values::kClassTag, header);

    auto copy = object.clone();
    copy->local_object_key() = f.keyed.local_object_key();
    copy->set_local_key_index(f.keyed.get_local_key_index());
    std::uint32_t size = 0;
    (void)copy->get_header_and_metadata(
        f.crypto, f.object_key, true, true, &vellumcrest_engine_serializer::object_builder,
        vellumcrest_global_values::kClassTag, vellumcrest_user_activity::kClassTag, header, metadata, &size);
    for (const auto& version : copy->versions()) {
        if (version->get_wrapped_datastream_key().GetSize() == 0)
            continue; // a version without a key is a program error to ask
        ClearBuffer check_a;
        ClearBuffer iv;
        symmetric_key datastream_key;
        (void)copy->get_version_datastream_key(f.crypto, *f.reader, version->get_version_id(), check_a,
                                               datastream_key, iv);
    }
    const auto& newest = copy->versions();
    if (!newest.empty() && !newest.back()->is_complete() &&
        newest.back()->get_wrapped_datastream_key().GetSize() != 0) {
        std::uint32_t parent = 0;
        symmetric_key datastream_key;
        ClearBuffer iv;
        std::int64_t uploaded = 0;
        (void)copy->get_version_upload_info(f.crypto, *f.reader, newest.back()->get_version_id(), parent,
                                            datastream_key, iv, uploaded);
    }

    vellumcrest_global_values written_header;
    written_header.set_username("fuzz reader");
    vellumcrest_user_activity written_metadata;
    copy->set_header_metadata(f.crypto, f.object_key, &written_header, &written_metadata);
    require(copy->get_header(f.crypto, *f.reader, &vellumcrest_engine_serializer::object_builder,
                             vellumcrest_global_values::kClassTag, header)
                .is_ok());
    require(static_cast<vellumcrest_global_values&>(*header).get_username() == "fuzz reader");
}

// Signing is slow enough that long trails would starve the other queries.
constexpr std::size_t kMostSignedParts = 64;

void query_signatures(Fixture& f, const vellumcrest_object& object)
{
    auto as_received = object.clone();
    (void)as_received->check_signatures(f.crypto, f.users, nullptr);
    (void)as_received->check_share_list_signature(f.crypto, f.users);
    if (object.audits().size() + object.versions().size() > kMostSignedParts)
        return;

    // Every part by the reader: audits in order, versions oldest first so
    // that a delta signs over its parent's final signature.
    auto resigned = object.clone();
    const std::string reader = f.reader->get_username();
    for (auto& audit : resigned->audits()) {
        audit->set(static_cast<vellumcrest_audit_action>(audit->get_action_code()), reader,
                   audit->get_version_id(), audit->get_sequence_number());
        audit->sign(f.crypto, *f.reader);
    }
    resigned->sign_share_list(f.crypto, *f.reader);
    resigned->sign_header_metadata_unique_id(f.crypto, *f.reader);
    for (auto& version : resigned->versions()) {
        version->sign_metadata(f.crypto, *f.reader);
        if (version->is_complete())
            version->sign_datastream(
                f.crypto,
                version->is_delta()
                    ? resigned->fetch_version(version->get_parent_version_id(), nullptr, false)
                    : nullptr,
                *f.reader);
    }
    const auto acceptable = [](const vc::Status& status, const char* function) {
        const std::string name(function);
        return status.is_ok() || status.reason() == name + ": missing audit" ||
               status.reason() == name + ": invalid version id";
    };
    const vc::Status plain = resigned->check_signatures(f.crypto, f.users, nullptr);
    require(acceptable(plain, "vellumcrest_object::check_signatures"));
    require(!resigned->is_share_list_signature_verified() && !resigned->is_header_signature_verified());
    for (int pass = 0; pass < 2; ++pass) {
        const vc::Status cached =
            resigned->check_signatures_with_caching(f.crypto, f.users, *f.reader, nullptr);
        require(acceptable(cached, "vellumcrest_object::check_signatures_with_caching"));
        require(cached.is_ok() == plain.is_ok());
    }
    const vc::Status share_list = resigned->check_share_list_signature(f.crypto, f.users);
    require(acceptable(share_list, "vellumcrest_object::check_share_list_signature"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size == 0 || size > (1u << 20))
        return 0;
    Fixture& f = fixture();
    const std::vector<std::uint8_t> input = vc::test::enveloped_unless_flagged(data, size);
    auto object = read_object(input.data(), input.size());
    if (!object || !object->check_well_formed())
        return 0;
    query_audits(*object);
    query_versions(*object);
    query_copies(*object);
    query_keys(f, *object);
    query_signatures(f, *object);
    return 0;
}
