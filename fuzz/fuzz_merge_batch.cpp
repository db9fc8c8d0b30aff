// Merges an arbitrary server batch into a small database of bob's: change
// records, their private data and deleted ids, the door through which the
// server's objects enter the local replica. Nothing may crash or end the
// process; the index stays equal to one rebuilt from the records, and the
// database opens again afterwards.
//
// Input: sections of a kind byte, a length (4 bytes, least significant
// first) and that many bytes: 1 an object change's envelope, 2 a private-data
// envelope (an empty one stands for a null entry; any such section gives the
// batch a private-data array of as many entries), 3 deleted ids (8 bytes
// each, least significant first), 4 options (byte 0: bit 0 skips the
// signature checks, bit 1 cancels the batch; then the server time, 8 bytes),
// 5 a user record of ann or bob, stored before the batch (bob becomes the
// current user when his master keys open with the seeds' pass phrase; else
// the target's own bob, whose keys fit nothing the seeds carry).
#include "engine/database/merge_test_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "fatal_input_capture.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Fixture
{
    vc::test::ActionUsers users;
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

template <typename T> std::unique_ptr<T> read_record(const std::uint8_t* data, std::uint32_t size)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(size, data, &vellumcrest_engine_serializer::object_builder,
                                         T::kClassTag, object))
        return nullptr;
    auto* typed = dynamic_cast<T*>(object.get());
    require(typed != nullptr);
    object.release();
    return std::unique_ptr<T>(typed);
}

std::uint64_t read_u64(const std::uint8_t* data)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | data[i];
    return value;
}

struct Batch
{
    vc::test::object_list objects;
    vc::test::private_data_list private_data;
    bool has_private_data = false;
    std::vector<std::uint64_t> deleted;
    bool skip_signatures = false;
    bool cancel = false;
    std::uint64_t server_time = 0;
    std::vector<std::unique_ptr<vellumcrest_user>> users;
};

bool parse(const std::uint8_t* data, std::size_t size, Batch& batch)
{
    std::size_t at = 0;
    while (at < size) {
        if (size - at < 5)
            return false;
        const std::uint8_t kind = data[at];
        const std::uint32_t length =
            static_cast<std::uint32_t>(data[at + 1]) | static_cast<std::uint32_t>(data[at + 2]) << 8 |
            static_cast<std::uint32_t>(data[at + 3]) << 16 | static_cast<std::uint32_t>(data[at + 4]) << 24;
        at += 5;
        if (length > size - at)
            return false;
        const std::uint8_t* payload = data + at;
        at += length;
        switch (kind) {
        case 1:
            if (auto object = read_record<vellumcrest_object>(payload, length))
                batch.objects.push_back(std::move(object));
            break;
        case 2:
            batch.has_private_data = true;
            batch.private_data.push_back(
                length == 0 ? nullptr : read_record<vellumcrest_object_private_data>(payload, length));
            break;
        case 3:
            for (std::uint32_t i = 0; i + 8 <= length; i += 8)
                batch.deleted.push_back(read_u64(payload + i));
            break;
        case 4:
            if (length >= 1) {
                batch.skip_signatures = (payload[0] & 1) != 0;
                batch.cancel = (payload[0] & 2) != 0;
            }
            if (length >= 9)
                batch.server_time = read_u64(payload + 1);
            break;
        case 5:
            if (auto user = read_record<vellumcrest_user>(payload, length))
                if (user->get_username() == "ann" || user->get_username() == "bob")
                    batch.users.push_back(std::move(user));
            break;
        default:
            return false;
        }
    }
    return true;
}

void require_index_matches_records(vellumcrest_database& database)
{
    vellumcrest_database_index rebuilt;
    require(database.build_fresh_index(rebuilt).is_ok());
    require(rebuilt.same_entries(database.index()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size > (1u << 20))
        return 0;
    Batch batch;
    if (!parse(data, size, batch))
        return 0;
    Fixture& f = fixture();
    vc::test::MergeDatabase database(f.users);
    if (!batch.users.empty()) {
        database->begin_transaction();
        for (const auto& user : batch.users)
            database->write_user(*user);
        database->commit_transaction();
        (void)database->set_current_local_user("bob", f.users.crypto,
                                               ObfuscatedString(vc::test::kSeedPassphrase));
    }

    std::atomic<bool> cancel{batch.cancel};
    auto request = database.request(batch.objects, batch.server_time);
    request.skip_signature_check = batch.skip_signatures;
    request.private_data = batch.has_private_data ? &batch.private_data : nullptr;
    request.deleted_ids = batch.deleted.empty() ? nullptr : &batch.deleted;
    request.cancel = &cancel;
    const std::uint64_t before = database->fetch_last_known_object_timestamp();
    vellumcrest_object_merge_outcome outcome;
    const vc::Status status = database->merge_local_objects(request, outcome);
    require(status.is_ok() || batch.private_data.size() != batch.objects.size());
    if (!status || outcome.cancelled)
        require(database->fetch_last_known_object_timestamp() == before);
    require(outcome.refused_object_ids.size() + outcome.removed_object_ids.size() <= batch.objects.size());
    for (const std::uint64_t id : outcome.removed_object_ids)
        require(!database->fetch_object(id));
    require_index_matches_records(*database);

    database.reopen();
    require_index_matches_records(*database);
    for (const auto& object : batch.objects)
        if (const auto stored = database->fetch_object(object->get_object_id()))
            require(stored->check_well_formed().is_ok());
    return 0;
}
