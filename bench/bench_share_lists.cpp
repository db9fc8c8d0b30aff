// The combined share list of 1,000 stored objects, as the share-list editor
// asks for it when that many objects are selected: each object's share-list
// signature is checked (the newest audits' own signatures down to the newest
// Create or Modify Share List, and the share-list signature of its author)
// before its list is merged. Three walks over the same objects in the same
// run:
//   - cold: no verification cached yet; every signature is verified and the
//     objects are stored again with their cached verifications;
//   - cached: the next walks, which check only the cached verifications;
//   - floor: the same walk without checks (fetch and combine).
// Printed: ms per walk and signature checks per second.
//
// Usage: bench_share_lists [objects, default 1000]
#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_users.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vc::test::Stopwatch;

constexpr const char* kOffice = "office";
constexpr const char* kOwner = "owner";
constexpr std::uint32_t kDatabaseType = 1;
constexpr int kAuthors = 8;
constexpr int kMembers = 6;
constexpr int kCachedRepetitions = 5;
// Per object: the Lock audit, the Create audit and the share-list signature.
constexpr int kChecksPerObject = 3;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_share_lists: %s\n", what.c_str());
    std::exit(1);
}

void add_audit(vellumcrest_crypto_manager& crypto, vellumcrest_object& object,
               vellumcrest_audit_action action, vellumcrest_user& author)
{
    auto audit = std::make_unique<vellumcrest_object_audit>();
    audit->set(action, author.get_username(), vellumcrest_object_audit::kNoVersion,
               object.get_next_audit_sequence());
    audit->sign(crypto, author);
    object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
    object.audits().push_back(std::move(audit));
}

// Created by one author, then locked by the owner; the members are the
// owner and a few authors, with words that differ from object to object.
std::unique_ptr<vellumcrest_object> make_object(vellumcrest_crypto_manager& crypto, std::uint64_t id,
                                                vellumcrest_user& creator, vellumcrest_user& owner,
                                                const std::vector<std::unique_ptr<vellumcrest_user>>& authors)
{
    auto object = std::make_unique<vellumcrest_object>();
    object->set_object_id(id);
    object->set_object_type(1);
    object->share_list().set_share_list_timestamp(1);
    object->share_list().set_full_share(kOwner);
    for (int m = 0; m < kMembers; ++m) {
        const auto& member = authors[(id + static_cast<std::uint64_t>(m)) % authors.size()];
        object->share_list().set_share(member->get_username(), (id % 3 == 0) ? 4095 : 499);
    }
    object->sign_share_list(crypto, creator);
    add_audit(crypto, *object, vellumcrest_audit_action::create, creator);
    add_audit(crypto, *object, vellumcrest_audit_action::lock, owner);
    return object;
}

double walk_without_checks(vellumcrest_database& database, const std::vector<std::uint64_t>& ids)
{
    const Stopwatch watch;
    CriticalSectionLock held(&database.critical_section());
    vellumcrest_object_share_list out;
    for (const std::uint64_t id : ids) {
        const auto object = database.fetch_object(id);
        if (!object)
            fail("object not stored");
        out.combine(object->share_list());
    }
    return watch.milliseconds();
}

double walk_with_checks(vellumcrest_database& database, vellumcrest_crypto_manager& crypto,
                        const std::vector<std::uint64_t>& ids)
{
    vellumcrest_object_share_list out;
    const Stopwatch watch;
    if (const vc::Status status = database.get_combined_share_list(crypto, -1, ids, out); !status)
        fail(status.reason());
    return watch.milliseconds();
}

void print(const char* name, double milliseconds, std::size_t objects, bool checks)
{
    if (checks)
        std::printf(
            "  %-34s %10.1f ms %14.0f checks/s\n", name, milliseconds,
            vc::test::rate_per_second(static_cast<double>(objects) * kChecksPerObject, milliseconds / 1000));
    else
        std::printf("  %-34s %10.1f ms %14s\n", name, milliseconds, "-");
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const std::size_t objects = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 1000;
    vc::test::KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    vc::test::TempDir dir;

    auto owner = vc::test::make_user_with_keys(crypto, kOwner, "owner pass phrase");
    std::vector<std::unique_ptr<vellumcrest_user>> authors;
    for (int a = 0; a < kAuthors; ++a)
        authors.push_back(vc::test::make_user_with_keys(crypto, "author" + std::to_string(a), "pass phrase"));

    vellumcrest_database database;
    if (const vc::Status status =
            database.create_database(dir.path().string(), kDatabaseType, kOffice, kOwner);
        !status)
        fail(status.reason());
    database.begin_transaction();
    database.write_user(*owner->clone_public());
    for (const auto& author : authors)
        database.write_user(*author->clone_public());
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < objects; ++i) {
        const std::uint64_t id = 1000 + i;
        auto object = make_object(crypto, id, *authors[i % authors.size()], *owner, authors);
        database.write_object(*object);
        ids.push_back(id);
    }
    database.commit_transaction();
    database.set_current_local_user(owner->clone());

    std::printf("combined share list of %zu objects (%d signature checks each)\n", objects, kChecksPerObject);
    const double floor = walk_without_checks(database, ids);
    const double cold = walk_with_checks(database, crypto, ids);
    double cached = 1e12;
    double floor_best = floor;
    for (int r = 0; r < kCachedRepetitions; ++r) {
        cached = std::min(cached, walk_with_checks(database, crypto, ids));
        floor_best = std::min(floor_best, walk_without_checks(database, ids));
    }
    print("cold (every signature verified)", cold, objects, true);
    print("cached verifications", cached, objects, true);
    print("floor (walk without checks)", floor_best, objects, false);
    std::printf("  cold / cached %.1f, cached / floor %.1f\n", vc::test::ratio(cold, cached),
                vc::test::ratio(cached, floor_best));
    database.set_current_local_user(nullptr);
    return 0;
}
