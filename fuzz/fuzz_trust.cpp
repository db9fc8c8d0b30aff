// Writes arbitrary user records and key signatures into a small database and
// recomputes the web of trust, the way server data reaches it: the records
// are read with the try-form of the serializer (refused ones are skipped)
// and written straight into the database, each raising the last-known user
// timestamp as a merge would. Nothing may crash or end the process; every
// user gets a well-formed trust path, and the paths come out the same after
// the database closes and opens again.
//
// The database starts with three users of fresh keys: the local user R,
// who signed P's key set passing trust on, and Q, whom P signed. A user
// record named R whose master keys open with kSeedPassphrase at the minimum
// round count (the seeds' root) becomes the local user, as the own record
// does after a login.
//
// Input: items of a tag byte, a length (2 bytes, little-endian) and that
// many bytes (fewer at the end). Tag modulo 4: 0 a user record, 1 a key
// signature, 2 recompute the trust paths now, 3 close, open and recompute.
// A record's bytes are taken as an envelope when bit 0 of their first byte
// is set, otherwise the rest of them is enveloped (so that mutations reach
// the reader).
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "fatal_input_capture.h"
#include "support/key_session.h"
#include "support/serializable_test_objects.h"
#include "support/test_users.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using manager = vellumcrest_crypto_manager;

constexpr const char* kOffice = "office";
constexpr const char* kRoot = "R";
constexpr std::int32_t kKeyLifetime = 12;

enum item_tag : std::uint8_t { kUserItem = 0, kKeySignatureItem = 1, kRecomputeItem = 2, kReopenItem = 3 };

struct Fixture
{
    vc::test::KeySession session;
    manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> root = vc::test::make_user_with_keys(crypto, kRoot, "root pass phrase");
    std::unique_ptr<vellumcrest_user> p = vc::test::make_user_with_keys(crypto, "P", "p pass phrase");
    std::unique_ptr<vellumcrest_user> q = vc::test::make_user_with_keys(crypto, "Q", "q pass phrase");
    std::string base = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vc-fuzz-trust-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    // The last pass-phrase key derived from kSeedPassphrase.
    std::unique_ptr<vellumcrest_passphrase_key> derived;

    Fixture()
    {
        (void)root->sign_user_key_set(*p, crypto, true);
        (void)p->sign_user_key_set(*q, crypto, false);
        root->set_timestamp(10);
        p->set_timestamp(20);
        q->set_timestamp(30);
    }
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

template <class T> std::unique_ptr<T> read_item(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return nullptr;
    const std::vector<std::uint8_t> input = vc::test::enveloped_unless_flagged(data, size);
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(input.size()), input.data(),
                                         &vellumcrest_engine_serializer::object_builder, T::kClassTag,
                                         object))
        return nullptr;
    auto* typed = dynamic_cast<T*>(object.get());
    if (typed == nullptr)
        std::abort();
    object.release();
    return std::unique_ptr<T>(typed);
}

void raise_last_known(vellumcrest_database& database, std::int64_t timestamp)
{
    if (static_cast<std::uint64_t>(timestamp) > database.fetch_last_known_user_timestamp())
        database.write_last_known_user_timestamp(static_cast<std::uint64_t>(timestamp));
}

void write_users(vellumcrest_database& database, const std::vector<const vellumcrest_user*>& users)
{
    database.begin_transaction();
    for (const vellumcrest_user* user : users) {
        auto copy = user->clone();
        database.write_user(*copy);
        raise_last_known(database, copy->get_timestamp());
    }
    database.commit_transaction();
}

// True when the user's master keys open with kSeedPassphrase and every key
// set opens under them: the record can serve as the local user.
bool opens_as_local_user(Fixture& f, vellumcrest_user& user)
{
    vellumcrest_passphrase_key& key = user.passphrase_key();
    const std::int32_t curve = user.get_security_level();
    if (!key.is_valid() || key.get_round_count() != manager::kPassphraseMinimumRounds || curve < 0 ||
        !user.master_keys().is_set() || user.master_keys().is_signing_key_lost() || !user.has_key_sets())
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
    if (!user.master_keys().get_encryption_master_key(f.crypto, curve, key, master) ||
        !user.master_keys().get_signing_master_key(f.crypto, curve, key, master))
        return false;
    for (std::int32_t index = 0; index < user.get_key_set_count(); ++index)
        if (!user.check_key_set_opens(f.crypto, index) || user.get_key_set(index).signing_key_lost)
            return false;
    return true;
}

void store_user(Fixture& f, vellumcrest_database& database, std::unique_ptr<vellumcrest_user> user)
{
    if (user->get_username() == kRoot && opens_as_local_user(f, *user))
        database.set_current_local_user(user->clone());
    write_users(database, {user.get()});
}

// The signature joins the stored user's key set it names, as a merge of key
// signatures adds it; one on an unknown user or key set is skipped.
void store_key_signature(vellumcrest_database& database, const vellumcrest_user_key_signature& item)
{
    auto stored = database.fetch_user(item.username);
    if (!stored || !stored->is_valid_key_index(item.key_index))
        return;
    stored->get_key_set(item.key_index).add_signature(item.clone_signature());
    database.begin_transaction();
    database.write_user(*stored);
    database.commit_transaction();
}

// Every user has a path of its level's shape.
void check_paths(const vellumcrest_user_info& snapshot)
{
    for (const auto& user : snapshot.get_users()) {
        const auto& path = user->trust_path;
        const bool shaped = (path.level == kTrustUntrusted && path.entries.empty()) ||
                            (path.level == kTrustFull && path.entries.size() == 1) ||
                            (path.level == kTrustIndirect && path.entries.size() >= 2);
        if (!shaped || (!path.entries.empty() && path.entries[0]->user_name != kRoot))
            std::abort();
    }
}

using path_texts = std::map<std::string, std::string>;

path_texts recompute(Fixture& f, vellumcrest_database& database)
{
    (void)database.update_trust_paths(f.crypto, kKeyLifetime);
    vellumcrest_user_info snapshot;
    database.get_local_user_info(snapshot, true);
    check_paths(snapshot);
    path_texts texts;
    for (const auto& user : snapshot.get_users()) {
        std::string text = std::to_string(user->trust_path.level);
        for (const auto& entry : user->trust_path.entries)
            text += " " + entry->user_name + (entry->link ? "+" : "-");
        texts[user->get_username()] = text;
        const auto one = database.get_local_user_info(user->get_username());
        if (one->trust_path.level != user->trust_path.level)
            std::abort();
    }
    // The same snapshot as a preview, from every user's point of view.
    for (const auto& user : snapshot.get_users())
        (void)database.calculate_trust(f.crypto, user->get_username(), snapshot, kKeyLifetime, false);
    return texts;
}

void reopen(vellumcrest_database& database, const std::string& base)
{
    database.close();
    if (!database.open_database(base, vellumcrest_global_values::kClientDatabaseType, kOffice, kRoot, false))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size > (1u << 20))
        return 0;
    Fixture& f = fixture();
    vellumcrest_database database;
    if (!database.create_database(f.base, vellumcrest_global_values::kClientDatabaseType, kOffice, kRoot))
        std::abort();
    write_users(database, {f.root.get(), f.p.get(), f.q.get()});
    database.set_current_local_user(f.root->clone());

    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t tag = data[at] % 4;
        std::size_t length = data[at + 1] | (static_cast<std::size_t>(data[at + 2]) << 8);
        at += 3;
        if (length > size - at)
            length = size - at;
        const std::uint8_t* item = data + at;
        at += length;
        switch (tag) {
        case kUserItem:
            if (auto user = read_item<vellumcrest_user>(item, length))
                store_user(f, database, std::move(user));
            break;
        case kKeySignatureItem:
            if (auto signature = read_item<vellumcrest_user_key_signature>(item, length))
                store_key_signature(database, *signature);
            break;
        case kRecomputeItem:
            (void)recompute(f, database);
            break;
        default:
            reopen(database, f.base);
            (void)recompute(f, database);
            break;
        }
    }
    const path_texts before = recompute(f, database);
    reopen(database, f.base);
    if (recompute(f, database) != before)
        std::abort();
    database.close();
    return 0;
}
