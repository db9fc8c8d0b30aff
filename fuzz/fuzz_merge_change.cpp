// Merges an arbitrary change record into a stored object, the door through
// which the server's and other users' data enter, and checks the signatures
// of what came out. Nothing may crash or end the process. A refused change
// leaves the object exactly as it was; a merged one leaves a well-formed
// object, and merging the same change again changes nothing.
//
// Input: the stored object's envelope behind its length (4 bytes, least
// significant first), then the change's envelope. The local users "ann" and
// "bob" have keys of their own, not those the seeds were signed and shared
// with, so key reception and signatures meet keys that do not fit.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "fatal_input_capture.h"
#include "support/key_session.h"
#include "support/serializable_test_objects.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Fixture
{
    Fixture()
    {
        ann->set_timestamp(1000);
        bob->set_timestamp(1000);
        users.add(*ann);
        users.add(*bob);
    }

    vc::test::KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> ann = vc::test::make_user_with_keys(crypto, "ann", "ann pass phrase");
    std::unique_ptr<vellumcrest_user> bob = vc::test::make_user_with_keys(crypto, "bob", "bob pass phrase");
    vc::test::TestUserSource users;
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

std::unique_ptr<vellumcrest_object> read_object(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(size), data,
                                         &vellumcrest_engine_serializer::object_builder,
                                         vellumcrest_object::kClassTag, object))
        return nullptr;
    auto* stored = dynamic_cast<vellumcrest_object*>(object.get());
    require(stored != nullptr);
    object.release();
    return std::unique_ptr<vellumcrest_object>(stored);
}

std::vector<std::uint8_t> bytes_of(vellumcrest_object& object)
{
    return vc::test::serialize_to_bytes(object);
}

void merge_into(Fixture& f, vellumcrest_object& target, const vellumcrest_object& change,
                vellumcrest_user* user, bool keep_synchronized_size)
{
    const auto before = bytes_of(target);
    bool removed = false;
    if (!target.merge_change(f.crypto, f.users, user, change, keep_synchronized_size, removed)) {
        require(bytes_of(target) == before && !removed);
        return;
    }
    require(target.check_well_formed().is_ok());
    const auto merged = bytes_of(target);
    bool removed_again = true;
    require(
        target.merge_change(f.crypto, f.users, user, change, keep_synchronized_size, removed_again).is_ok());
    require(!removed_again && bytes_of(target) == merged);

    // The checks may refuse (the seeds' signers are not these users); they
    // must not end the process.
    (void)target.check_signatures(f.crypto, f.users, &change);
    (void)target.check_signatures(f.crypto, f.users, nullptr);
    (void)target.check_share_list_signature(f.crypto, f.users);
    auto copy = target.clone();
    (void)copy->check_signatures_with_caching(f.crypto, f.users, *f.bob, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size < 4 || size > (1u << 20))
        return 0;
    Fixture& f = fixture();
    const std::size_t stored_size =
        static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
        static_cast<std::size_t>(data[2]) << 16 | static_cast<std::size_t>(data[3]) << 24;
    if (stored_size > size - 4)
        return 0;
    auto stored = read_object(data + 4, stored_size);
    auto change = read_object(data + 4 + stored_size, size - 4 - stored_size);
    if (!change)
        return 0;
    // The database keeps only objects that passed the check.
    if (stored && stored->check_well_formed()) {
        merge_into(f, *stored->clone(), *change, f.bob.get(), false);
        merge_into(f, *stored, *change, f.ann.get(), true);
    }
    vellumcrest_object empty;
    merge_into(f, empty, *change, f.bob.get(), false);
    vellumcrest_object keyless;
    merge_into(f, keyless, *change, nullptr, false);
    return 0;
}
