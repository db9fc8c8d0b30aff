// Merges arbitrary user records and key signatures into a small database and
// recomputes the web of trust, the way server data reaches it: the records
// are read with the try-form of the serializer (refused ones are skipped) and
// go through the database's merges of users, managed data and key
// signatures, which refuse what may not be stored item by item. Nothing may
// crash or end the process; every user gets a well-formed trust path, and
// the paths come out the same after the database closes and opens again.
//
// The database starts with three users of fresh keys, merged from the
// server: the local user R (pass phrase kSeedPassphrase), who signed P's key
// set passing trust on, and Q, whom P signed. After every merged user named
// R the database takes the stored R as its local user again when its master
// keys open with kSeedPassphrase (the seeds' root does), as after a login.
// That start is made once per process, trust computed once (so that the
// database holds its cached verifications), with R's master keys open; each
// input starts from the start's file bytes, written over its own files, and
// that opened R. The database
// object is made once too and reopened on each input's copy: closing it
// drops everything it loaded, and the local user is set to the opened R
// again, so what carries over is only its proof of R's own key sets, which
// holds for a byte-identical R in the same crypto session and is made anew
// for any other (an input that merges another R proves that one).
//
// Input: items of a tag byte, a length (2 bytes, little-endian) and that
// many bytes (fewer at the end). Tag modulo 8: 0 a user record merged, 4 the
// same in notification mode, 5 a user record's managed data merged, 1 and 6
// a key signature merged with a fresh server timestamp, 2 and 7 recompute
// the trust paths now, 3 close, open and recompute. A record's bytes are
// taken as an envelope when bit 0 of their first byte is set, otherwise the
// rest of them is enveloped (so that mutations reach the reader).
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "fatal_input_capture.h"
#include "folder_snapshot.h"
#include "scratch_folder.h"
#include "support/key_session.h"
#include "support/serializable_test_objects.h"
#include "support/test_users.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using manager = vellumcrest_crypto_manager;

constexpr const char* kOffice = "office";
constexpr const char* kRoot = "R";
constexpr std::int32_t kKeyLifetime = 12;

enum item_tag : std::uint8_t {
    kUserItem = 0,
    kKeySignatureItem = 1,
    kRecomputeItem = 2,
    kReopenItem = 3,
    kNotifiedUserItem = 4,
    kManagedDataItem = 5,
    kKeySignatureItem2 = 6,
    kRecomputeItem2 = 7,
};

// Outlives the fixture, which is never destroyed, and goes at exit.
const fuzz::ScratchFolder& scratch()
{
    static const fuzz::ScratchFolder folder("vc-fuzz-trust");
    return folder;
}

struct Fixture
{
    vc::test::KeySession session;
    manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> root =
        vc::test::make_user_with_keys(crypto, kRoot, vc::test::kSeedPassphrase);
    std::unique_ptr<vellumcrest_user> p = vc::test::make_user_with_keys(crypto, "P", "p pass phrase");
    std::unique_ptr<vellumcrest_user> q = vc::test::make_user_with_keys(crypto, "Q", "q pass phrase");
    // Where each input's database lives, and the start it is restored from.
    std::string base = scratch().string() + "/input";
    std::string start_base = scratch().string() + "/start";
    fuzz::FolderSnapshot start_files;
    const ObfuscatedString passphrase{vc::test::kSeedPassphrase};
    // R as the start database holds it, master keys open.
    std::unique_ptr<vellumcrest_user> opened_root;
    // Each input's database, reopened on the input's files.
    vellumcrest_database database;

    Fixture()
    {
        if (!root->change_passphrase(crypto, -1, 0, passphrase))
            std::abort();
        (void)root->sign_user_key_set(*p, crypto, true);
        (void)p->sign_user_key_set(*q, crypto, false);
        root->set_timestamp(10);
        p->set_timestamp(20);
        q->set_timestamp(30);
    }
};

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

vellumcrest_database::user_list one_user(std::unique_ptr<vellumcrest_user> user)
{
    vellumcrest_database::user_list list;
    list.push_back(std::move(user));
    return list;
}

void merge_users(Fixture& f, vellumcrest_database& database, vellumcrest_database::user_list users,
                 bool notification)
{
    bool current_keys_changed = false;
    bool root_merged = false;
    for (const auto& user : users)
        root_merged = root_merged || (user && user->get_username() == kRoot);
    database.merge_local_users(f.crypto, notification, kRoot, f.passphrase, users, current_keys_changed);
    if (root_merged)
        (void)database.set_current_local_user(kRoot, f.crypto, f.passphrase);
}

void merge_key_signature(vellumcrest_database& database, std::unique_ptr<vellumcrest_user_key_signature> item)
{
    vellumcrest_database::key_signature_list signatures;
    signatures.push_back(std::move(item));
    vellumcrest_database::user_list no_users;
    database.merge_local_user_key_signatures(signatures, {database.fetch_last_known_user_timestamp() + 1},
                                             no_users);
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

enum class checks { all, paths_only };

// The paths recomputed and read back. With every check, each user is read
// alone too and the snapshot is previewed from every user's point of view;
// the paths alone serve the comparison after a reopen, whose database
// holds what the checks just went over.
path_texts recompute(Fixture& f, vellumcrest_database& database, checks wanted = checks::all)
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
        if (wanted == checks::paths_only)
            continue;
        const auto one = database.get_local_user_info(user->get_username());
        if (one->trust_path.level != user->trust_path.level)
            std::abort();
    }
    if (wanted == checks::paths_only)
        return texts;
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

// The start database: the three users merged, R its local user, trust
// computed; closed, with R's opened record kept.
void make_start(Fixture& f)
{
    std::error_code error;
    std::filesystem::create_directories(f.start_base, error);
    vellumcrest_database database;
    if (error || !database.create_database(f.start_base, vellumcrest_global_values::kClientDatabaseType,
                                           kOffice, kRoot))
        std::abort();
    vellumcrest_database::user_list start;
    for (const vellumcrest_user* user : {f.root.get(), f.p.get(), f.q.get()})
        start.push_back(user->clone());
    merge_users(f, database, std::move(start), false);
    if (!database.is_open() || database.fetch_current_local_user().get_username() != kRoot)
        std::abort();
    (void)recompute(f, database);
    f.opened_root = database.fetch_current_local_user().clone();
    database.close();
    if (!f.start_files.load(f.start_base))
        std::abort();
}

Fixture& fixture()
{
    static Fixture* const made = [] {
        auto* f = new Fixture;
        make_start(*f);
        return f;
    }();
    return *made;
}

// The input's database: the start's bytes written over the input's files,
// R opened as there. Restoring bytes in place costs a write per file, where
// removing and copying the folder tree walked it twice; whatever an input
// added to a folder of the database goes, so the next input finds only the
// start's files.
void open_start(Fixture& f, vellumcrest_database& database)
{
    if (!f.start_files.restore(f.base) ||
        !database.open_database(f.base, vellumcrest_global_values::kClientDatabaseType, kOffice, kRoot,
                                false))
        std::abort();
    database.set_current_local_user(f.opened_root->clone());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size > (1u << 20))
        return 0;
    Fixture& f = fixture();
    vellumcrest_database& database = f.database;
    open_start(f, database);

    // The paths of the last recomputation while nothing has been merged
    // since; the closing comparison starts from them instead of computing
    // the same paths again.
    std::optional<path_texts> current;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t tag = data[at] % 8;
        std::size_t length = data[at + 1] | (static_cast<std::size_t>(data[at + 2]) << 8);
        at += 3;
        if (length > size - at)
            length = size - at;
        const std::uint8_t* item = data + at;
        at += length;
        switch (tag) {
        case kUserItem:
        case kNotifiedUserItem:
            if (auto user = read_item<vellumcrest_user>(item, length)) {
                merge_users(f, database, one_user(std::move(user)), tag == kNotifiedUserItem);
                current.reset();
            }
            break;
        case kManagedDataItem:
            if (auto user = read_item<vellumcrest_user>(item, length)) {
                auto users = one_user(std::move(user));
                database.merge_local_user(users);
                current.reset();
            }
            break;
        case kKeySignatureItem:
        case kKeySignatureItem2:
            if (auto signature = read_item<vellumcrest_user_key_signature>(item, length)) {
                merge_key_signature(database, std::move(signature));
                current.reset();
            }
            break;
        case kRecomputeItem:
        case kRecomputeItem2:
            current = recompute(f, database);
            break;
        default:
            reopen(database, f.base);
            current = recompute(f, database);
            break;
        }
    }
    const path_texts before = current ? *current : recompute(f, database);
    reopen(database, f.base);
    if (recompute(f, database, checks::paths_only) != before)
        std::abort();
    database.close();
    return 0;
}
