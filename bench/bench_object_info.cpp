// Snapshots of one object with 1,000 signed audits and 100 versions (each
// with encrypted metadata and both signatures): ms per snapshot with every
// flag, with every flag but the decrypted parts (header, metadata, version
// metadata, private data), and with the version summary alone, beside the
// floor of cloning the object record. Then the same object stored in a local
// database and read with fetch_object_info, every flag: cold (no
// verification cached in the record, so every signature is checked and the
// record written again), with the verifications cached, and with the skip
// flag (no check at all).
//
// Usage: bench_object_info [seconds per figure, default 1]
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_users.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using action = vellumcrest_audit_action;
using info_type = vellumcrest_object_info;

// Has to be at least 201, the one create audit and two for each of the 100 versions. The filling
// loop in make_object adds the remaining 799.
constexpr int kAudits = 1000;
constexpr int kVersions = 100;

// This and the two functions below tell the snapshot code which class to build from decrypted
// bytes. They ignore their arguments because the benchmark has a single object, and each must name
// the class make_object or main encrypted for that part.
std::uint32_t header_class(std::uint32_t)
{
    return vellumcrest_global_values::kClassTag;
}

// Serves for two parts, the object's metadata and the private data, since both are stored here as
// a user activity.
std::uint32_t activity_class(std::uint32_t)
{
    return vellumcrest_user_activity::kClassTag;
}

std::uint32_t version_metadata_class(std::uint32_t, std::uint32_t)
{
    return vellumcrest_user_activity::kClassTag;
}

void add_audit(vellumcrest_crypto_manager& crypto, vellumcrest_user& user, vellumcrest_object& object,
               action what, std::int32_t version_id = vellumcrest_object_audit::kNoVersion)
{
    // The object's counter supplies the sequence number, and the time is derived from it, so a
    // later audit has a later time: sequence 5 gives 1005.
    auto audit = std::make_unique<vellumcrest_object_audit>();
    audit->set(what, user.get_username(), version_id, object.get_next_audit_sequence());
    audit->set_time(1000 + object.get_next_audit_sequence());
    // Signed after the action, user, version, sequence and time have all been set.
    audit->sign(crypto, user);
    // Moved on after both uses above, so the next audit gets a fresh number.
    object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
    object.audits().push_back(std::move(audit));
}

// Created by the user, 100 versions (Create Version and Upload Version each),
// then lock and unlock pairs up to 1,000 audits.
std::unique_ptr<vellumcrest_object> make_object(vellumcrest_crypto_manager& crypto, vellumcrest_user& user)
{
    auto object = std::make_unique<vellumcrest_object>();
    // The same id is given to the private data in main and asked for in each fetch; the three must
    // agree.
    object->set_object_id(77);
    object->share_list().set_full_share(user.get_username());
    const auto& local_key = user.get_local_database_symmetric_key(crypto, user.get_key_index());
    // The object gets a key of its own, which encrypts the header and all metadata below. It is
    // stored in the object encrypted under the user's local database key, and the key index set
    // afterwards records which of the user's keys that was.
    vellumcrest_object::symmetric_key object_key;
    crypto.make_symmetric_key(local_key, object_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(local_key, object_key, object->local_object_key());
    object->set_local_key_index(user.get_key_index());
    vellumcrest_global_values header;
    header.set_username("title");
    vellumcrest_user_activity metadata;
    metadata.status_text = "summary";
    object->set_header_metadata(crypto, object_key, &header, &metadata);
    // Both signatures follow the share list and the encrypted header and metadata, so that they
    // are made over the final contents.
    object->sign_share_list(crypto, user);
    object->sign_header_metadata_unique_id(crypto, user);
    add_audit(crypto, user, *object, action::create);

    for (std::uint32_t id = 1; id <= kVersions; ++id) {
        auto version = std::make_unique<vellumcrest_object_version>();
        version->set_version_id(id);
        vellumcrest_user_activity version_metadata;
        version_metadata.status_text = "version " + std::to_string(id);
        version->set_metadata(crypto, &version_metadata, object_key);
        version->sign_metadata(crypto, user);
        version->set_datastream_size(100000);
        // Even versions are fully synchronised and odd ones are half there, so the snapshot has
        // both cases to report.
        version->set_synchronized_datastream_size(id % 2 == 0 ? 100000 : 50000);
        version->set_complete(true);
        version->set_datastream_check_a(ClearBuffer("check A"));
        version->set_datastream_check_b(ClearBuffer("check B"));
        // Comes after the sizes and both check values are set, so the signature is made when the
        // version's stream data is complete.
        version->sign_datastream(crypto, nullptr, user);
        object->versions().push_back(std::move(version));
        // Keeps the counter one above the newest version, so it ends at 101 after 100 versions.
        object->set_next_version_id(id + 1);
        add_audit(crypto, user, *object, action::create_version, static_cast<std::int32_t>(id));
        add_audit(crypto, user, *object, action::upload_version, static_cast<std::int32_t>(id));
    }
    // The loop starts at 201 audits, an odd count, so a lock comes first and then the two
    // alternate. The last audit, added at a count of 999, is a lock too.
    while (object->audits().size() < kAudits)
        add_audit(crypto, user, *object, object->audits().size() % 2 == 0 ? action::unlock : action::lock);
    return object;
}

// ms per fetch_object_info call of the stored object, every flag; false when
// the call refused or left parts out.
bool time_fetch_object_info(vellumcrest_database& database, vellumcrest_crypto_manager& crypto, bool skip,
                            double seconds, double& ms)
{
    info_type info;
    const double rate = vc::test::operations_per_second(seconds, [&] {
        // A refusal clears the flags, so the comparison at the end fails. As info is shared by all
        // the calls, that comparison judges the last one.
        if (!database.fetch_object_info(crypto, -1, 77, skip, info_type::kAll, info,
                                        &vellumcrest_engine_serializer::object_builder, &header_class,
                                        &activity_class, &version_metadata_class, &activity_class))
            info.presence_flags = 0;
    });
    // Turns calls per second into milliseconds per call: 500 per second is 2 ms.
    ms = 1000.0 / rate;
    return info.presence_flags == info_type::kAll;
}

// The stored record replaced by the object without cached verifications.
void store_uncached(vellumcrest_database& database, const vellumcrest_object& object)
{
    // The clone leaves the cached verifications behind, so writing it over the stored record makes
    // the next fetch check the signatures again.
    const auto copy = object.clone();
    database.begin_transaction();
    database.write_object(*copy);
    database.commit_transaction();
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    vc::test::KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    const std::unique_ptr<vellumcrest_user> user =
        vc::test::make_user_with_keys(crypto, "ann", "ann's phrase");
    const std::unique_ptr<vellumcrest_object> object = make_object(crypto, *user);
    vellumcrest_user_activity notes;
    notes.status_text = "notes";
    vellumcrest_object_private_data private_data;
    private_data.set_object_id(77);
    private_data.set_timestamp(5);
    // Encrypted for the same user who is handed to get_info below and is the database's current
    // user later, so both ways of reading can decrypt it.
    private_data.set_private_data(crypto, *user, &notes);

    // The four parts that need decryption. Taking them out of kAll shows what they cost as the
    // difference between the first two runs.
    constexpr std::uint32_t kDecrypted = info_type::kHeaderObject | info_type::kMetadataObject |
                                         info_type::kVersionMetadata | info_type::kPrivateData;
    const struct
    {
        const char* name;
        std::uint32_t flags;
    } runs[] = {
        {"every flag", info_type::kAll},
        {"every flag but the decrypted parts", info_type::kAll & ~kDecrypted},
        {"version summary alone", info_type::kVersionSummary},
    };

    std::printf("object: %d audits, %d versions\n", kAudits, kVersions);
    // This rate is the yardstick for all the later figures, each printed as a multiple of the time
    // one clone takes.
    const double clone_rate = vc::test::operations_per_second(seconds, [&] { (void)object->clone(); });
    std::printf("%-40s %10.3f ms\n", "clone of the record (floor)", 1000.0 / clone_rate);
    info_type info;
    for (const auto& run : runs) {
        const double rate = vc::test::operations_per_second(seconds, [&] {
            object->get_info(crypto, *user, &private_data, run.flags, info,
                             &vellumcrest_engine_serializer::object_builder, &header_class, &activity_class,
                             &version_metadata_class, &activity_class);
        });
        // The flags must match exactly. If a part could not be produced, the run would have done
        // less work and its time would look too good, so the benchmark stops.
        if (info.presence_flags != run.flags) {
            std::fprintf(stderr, "%s: parts left out (flags %#x)\n", run.name, info.presence_flags);
            return 1;
        }
        std::printf("%-40s %10.3f ms  (%.2f x the clone)\n", run.name, 1000.0 / rate,
                    vc::test::ratio(clone_rate, rate));
    }

    // The same object in a local database, ann its current local user.
    vc::test::TempDir folder;
    vellumcrest_database database;
    if (!database.create_database(folder.path().string(), vellumcrest_global_values::kClientDatabaseType,
                                  "acme", "ann")) {
        std::fprintf(stderr, "database not created\n");
        return 1;
    }
    {
        const auto stored_user = user->clone_public();
        auto stored_private_data = private_data.clone();
        // Set on the clone that goes to the database; the original, used for the direct snapshots
        // above, has no name set here.
        stored_private_data->set_username(user->get_username());
        database.begin_transaction();
        database.write_user(*stored_user);
        database.write_object_private_data(*stored_private_data);
        database.commit_transaction();
    }
    // The fetch takes no user argument, so it depends on this one. This is a full clone, whereas
    // the copy written to the database above is the public form.
    database.set_current_local_user(user->clone());
    store_uncached(database, *object);

    constexpr int kColdRuns = 3;
    double cold_ms = 0;
    // Cold runs are timed one by one and not through operations_per_second, because a fetch writes
    // the record back with its verifications and a second call would no longer be cold.
    for (int run = 0; run < kColdRuns; ++run) {
        // Puts the uncached record back before the stopwatch starts, so this write is not part of
        // the figure.
        store_uncached(database, *object);
        info_type info;
        vc::test::Stopwatch watch;
        const bool stored = static_cast<bool>(database.fetch_object_info(
            crypto, -1, 77, false, info_type::kAll, info, &vellumcrest_engine_serializer::object_builder,
            &header_class, &activity_class, &version_metadata_class, &activity_class));
        // Read before the result is checked; the total is divided by the number of runs when
        // printed.
        cold_ms += watch.milliseconds();
        if (!stored || info.presence_flags != info_type::kAll) {
            std::fprintf(stderr, "cold fetch_object_info refused or left parts out\n");
            return 1;
        }
    }
    std::printf("\nfetch_object_info, every flag, from a local database\n");
    std::printf("%-40s %10.3f ms  (%.2f x the clone)\n", "cold (every signature checked)",
                cold_ms / kColdRuns, (cold_ms / kColdRuns) * clone_rate / 1000.0);
    // The order matters: the first run finds the verifications cached because the last cold fetch
    // wrote them back, and nothing has replaced the record since.
    const struct
    {
        const char* name;
        bool skip;
    } database_runs[] = {{"verifications cached", false}, {"skip flag", true}};
    for (const auto& run : database_runs) {
        double ms = 0;
        if (!time_fetch_object_info(database, crypto, run.skip, seconds, ms)) {
            std::fprintf(stderr, "%s: fetch_object_info refused or left parts out\n", run.name);
            return 1;
        }
        // One clone takes 1000 / clone_rate ms, so this is the fetch time divided by that: 4 ms at
        // 500 clones per second, 2 ms each, prints 2.00.
        std::printf("%-40s %10.3f ms  (%.2f x the clone)\n", run.name, ms, ms * clone_rate / 1000.0);
    }
    database.set_current_local_user(nullptr);
    return 0;
}
