// Reads arbitrary bytes as a user record the way records from the server are
// read (the try-form of the serializer), and for a user that reads runs its
// non-fatal checks and every query those checks make safe: sections, key
// lookups by index and by timestamp, the update rules, copies, signatures on
// its key sets, and, once its master keys open, its key sets' keys, private
// data and self-signature. Nothing may crash or end the process, and what
// this process signs or stores must verify and read back.
//
// Input: a first byte with the low bit set is taken as a whole envelope as it
// stands; otherwise the rest of the input is wrapped in an envelope with a
// correct checksum, so that mutations reach the record's reader.
//
// The corpus users were made with the pass phrase kSeedPassphrase and the
// minimum round count: a user whose pass-phrase key has that count gets its
// key derived (once per salt) and its master keys opened with it.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "fatal_input_capture.h"
#include "support/key_session.h"
#include "support/serializable_test_objects.h"
#include "support/test_users.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

using manager = vellumcrest_crypto_manager;

struct Fixture
{
    vc::test::KeySession session;
    manager& crypto = session.crypto;
    // The local user: its keys are open in the session.
    std::unique_ptr<vellumcrest_user> verifier =
        vc::test::make_user_with_keys(crypto, "fuzz verifier", "verifier pass phrase");
    // The last pass-phrase key derived from kSeedPassphrase, with its handle.
    std::unique_ptr<vellumcrest_passphrase_key> derived;
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

std::unique_ptr<vellumcrest_user> read_user(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(size), data,
                                         &vellumcrest_engine_serializer::object_builder,
                                         vellumcrest_user::kClassTag, object))
        return nullptr;
    auto* user = dynamic_cast<vellumcrest_user*>(object.get());
    if (user == nullptr)
        std::abort();
    object.release();
    return std::unique_ptr<vellumcrest_user>(user);
}

void query_sections(const vellumcrest_user& user, const vellumcrest_user& other)
{
    const std::int32_t levels = user.get_level_count();
    for (std::int32_t level = 1; level <= levels + 1; ++level)
        (void)user.get_level(level);
    (void)user.is_section_security_officer();
    (void)user.is_subsection_security_officer();
    (void)user.is_security_officer_for(other);
    (void)other.is_security_officer_for(user);
}

void query_keys(const vellumcrest_user& user, const vellumcrest_user& other)
{
    for (std::int32_t index = -1; index <= user.get_key_set_count(); ++index) {
        if (!user.is_valid_key_index(index))
            continue;
        (void)user.get_key_set(index);
        (void)user.get_key_timestamp(index);
        (void)user.get_signing_public_key(index);
        (void)user.get_encryption_public_key(index);
    }
    if (user.has_key_sets())
        (void)user.get_key_index();

    std::vector<std::int64_t> times = {0, 1, -1, user.get_timestamp(),
                                       std::numeric_limits<std::int64_t>::max()};
    for (const auto& key_set : user.get_key_sets())
        times.push_back(key_set->timestamp);
    for (const std::int64_t time : times) {
        std::int32_t key_index = -1;
        if (user.find_encryption_public_key_by_timestamp(time, key_index)) {
            std::int32_t again = -1;
            if (&user.get_encryption_public_key_by_timestamp(time, again) !=
                    &user.get_encryption_public_key(key_index) ||
                again != key_index)
                std::abort();
        }
    }
    for (const std::int32_t months : {-1, 0, 6, 0x7FFFFFFF}) {
        (void)user.has_valid_key(months);
        (void)user.has_expired_key(months);
    }
    for (const bool local : {false, true}) {
        if (user.has_invalid_key_timestamps(user, local))
            std::abort(); // an unchanged user is a valid update of itself
        (void)user.has_invalid_key_timestamps(other, local);
        (void)other.has_invalid_key_timestamps(user, local);
    }
    if (user.key_sets_differ(user))
        std::abort();
    (void)user.key_sets_differ(other);
}

void query_copies(const vellumcrest_user& user)
{
    auto copy = user.clone();
    auto public_copy = user.clone_public();
    if (user.key_sets_differ(*copy) || user.key_sets_differ(*public_copy))
        std::abort();
    copy->set_timestamp(user.get_timestamp() + 1);
    ClearBuffer written;
    serialize_object_to_array(copy.get(), written);
    if (!read_user(written.GetData(), written.GetSize()))
        std::abort(); // what was read must read again once written
    (void)vellumcrest_user::get_trust_level_name(user.trust_path.level);
}

// Every signature on the user's key sets, checked by the local user; then a
// signature the local user makes itself, which must verify.
void query_signatures(Fixture& f, vellumcrest_user& user)
{
    for (std::int32_t index = 0; index < user.get_key_set_count(); ++index) {
        for (const auto& signature : user.get_key_set(index).signatures) {
            vellumcrest_digital_signature checked = *signature;
            const vellumcrest_user& signer =
                checked.signer_user_name == user.get_username() ? user : *f.verifier;
            bool changed = false;
            (void)vellumcrest_user::verify_user_key_set_signature_with_caching(
                f.crypto, signer, user, checked, index, *f.verifier, changed);
        }
    }
    if (!user.has_key_sets())
        return;
    auto signed_copy = user.clone_public();
    const auto made = f.verifier->sign_user_key_set(*signed_copy, f.crypto, true);
    vellumcrest_digital_signature checked = *made;
    bool changed = false;
    if (!vellumcrest_user::verify_user_key_set_signature_with_caching(
            f.crypto, *f.verifier, *signed_copy, checked, signed_copy->get_key_index(), *f.verifier, changed))
        std::abort();
}

// Opens the user's master keys when the user is one of the corpus's.
bool open_master_keys(Fixture& f, vellumcrest_user& user)
{
    vellumcrest_passphrase_key& key = user.passphrase_key();
    const std::int32_t curve = user.get_security_level();
    if (!key.is_valid() || key.get_round_count() != manager::kPassphraseMinimumRounds || curve < 0 ||
        !user.master_keys().is_set())
        return false;
    if (f.derived && f.derived->get_salt() == key.get_salt()) {
        key = *f.derived;
    } else {
        vellumcrest_passphrase_key::key_reference derived_key;
        if (!key.get_key(f.crypto, ObfuscatedString(vc::test::kSeedPassphrase), derived_key))
            return false;
        f.derived = std::make_unique<vellumcrest_passphrase_key>(key);
    }
    vellumcrest_master_keys::master_key_reference master;
    if (!user.master_keys().get_encryption_master_key(f.crypto, curve, key, master))
        return false;
    return user.master_keys().is_signing_key_lost() ||
           user.master_keys().get_signing_master_key(f.crypto, curve, key, master);
}

void query_own_keys(Fixture& f, vellumcrest_user& user)
{
    if (!open_master_keys(f, user))
        return;
    bool all_open = true;
    std::vector<bool> opens;
    for (std::int32_t index = 0; index < user.get_key_set_count(); ++index) {
        opens.push_back(static_cast<bool>(user.check_key_set_opens(f.crypto, index)));
        all_open = all_open && opens.back();
        if (!opens.back())
            continue;
        (void)user.get_encryption_key(f.crypto, index);
        (void)user.get_private_data_symmetric_key(f.crypto, index);
        (void)user.get_local_database_symmetric_key(f.crypto, index);
        (void)user.get_cached_verification_symmetric_key(f.crypto, index);
        if (!user.get_key_set(index).signing_key_lost)
            (void)user.get_signing_key(f.crypto, index);
    }
    const std::int32_t private_key_index = user.get_private_data_key_index();
    if (!user.is_valid_key_index(private_key_index) || opens[static_cast<std::size_t>(private_key_index)])
        (void)user.get_private_data(f.crypto, &vellumcrest_engine_serializer::object_builder,
                                    vellumcrest_user_activity::kClassTag);
    if (!all_open || !user.has_key_sets())
        return;
    bool changed = false;
    (void)user.verify_key_set_self_signature_with_caching(f.crypto, changed);
    vellumcrest_user_activity stored;
    stored.status_text = "stored by the fuzz target";
    user.set_private_data(f.crypto, &stored);
    const auto read = user.get_private_data(f.crypto, &vellumcrest_engine_serializer::object_builder,
                                            vellumcrest_user_activity::kClassTag);
    if (!read || static_cast<const vellumcrest_user_activity&>(*read).status_text != stored.status_text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size == 0 || size > (1u << 20))
        return 0;
    Fixture& f = fixture();
    const std::vector<std::uint8_t> input = vc::test::enveloped_unless_flagged(data, size);
    auto user = read_user(input.data(), input.size());
    if (!user)
        return 0;
    query_sections(*user, *f.verifier);
    query_keys(*user, *f.verifier);
    query_copies(*user);
    query_signatures(f, *user);
    query_own_keys(f, *user);
    return 0;
}
