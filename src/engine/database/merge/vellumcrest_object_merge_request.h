#pragma once
// What the synchronisation hands the database to merge one batch of server
// objects, and what it gets back. The arrays and callbacks stay the
// caller's; the database only reads them while the merge runs.
#include "engine/database/merge/vellumcrest_change_refusals.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class vellumcrest_crypto_manager;
class vellumcrest_object;
class vellumcrest_object_private_data;
class vellumcrest_object_unique_id;

// The class tag of the header object of an object type.
using vellumcrest_header_class_lookup = std::function<std::uint32_t(std::uint32_t object_type)>;
// The unique id the application derives from an object's type and decrypted
// header; false when it cannot make one (the object is refused).
using vellumcrest_unique_id_function =
    std::function<bool(std::uint32_t object_type, const vellumcrest_serialized_object& header,
                       vellumcrest_object_unique_id& out)>;
// Called with the caller's values B and A, the progress in per mille and 0,
// while the database lock is held.
using vellumcrest_merge_progress =
    std::function<void(std::uint64_t b, std::uint64_t a, std::uint32_t per_mille, std::uint32_t reserved)>;

struct vellumcrest_object_merge_request
{
    using object_list = std::vector<std::unique_ptr<vellumcrest_object>>;
    using private_data_list = std::vector<std::unique_ptr<vellumcrest_object_private_data>>;

    vellumcrest_object_merge_request(vellumcrest_crypto_manager& crypto, const object_list& objects)
        : crypto(crypto), objects(objects)
    {}

    vellumcrest_crypto_manager& crypto;
    // Signatures are checked with the current user's cached verifications
    // while its key is valid under this lifetime (months).
    std::int32_t key_lifetime = 0;
    // Set only for the changed objects of a synchronisation, and only an
    // object new to this client is then merged unchecked (reads check it):
    // a copy that replaces a stored one, or takes the current user off the
    // share list, is checked all the same.
    bool skip_signature_check = false;
    // The server's time of this batch; the last-known object timestamp
    // reaches it even when every object is refused.
    std::uint64_t server_timestamp = 0;
    const object_list& objects;
    // Entry i (possibly null) belongs to object i; the array, when given,
    // must be as long as the objects.
    const private_data_list* private_data = nullptr;
    // The ids the server deleted, and the time to record for them.
    const std::vector<std::uint64_t>* deleted_ids = nullptr;
    std::uint64_t deleted_timestamp = 0;
    vellumcrest_object_builder builder = nullptr;
    vellumcrest_header_class_lookup header_class;
    vellumcrest_unique_id_function unique_id;
    // Polled after each object; null never cancels.
    const std::atomic<bool>* cancel = nullptr;
    vellumcrest_merge_progress progress;
    std::uint64_t progress_a = 0;
    std::uint64_t progress_b = 0;
};

struct vellumcrest_object_merge_outcome
{
    // The batch was cancelled: nothing of it reached the disk.
    bool cancelled = false;
    // Objects refused one by one (each with a log line), in batch order.
    std::vector<std::uint64_t> refused_object_ids;
    // The same refusals counted by kind.
    vc::database::change_refusal_counts refusals;
    // Object ids of private-data records refused one by one.
    std::vector<std::uint64_t> refused_private_data_ids;
    // Objects removed: deleted by the server or no longer readable by the
    // current user.
    std::vector<std::uint64_t> removed_object_ids;
};
