// The office store on its own, in a store folder on disk (WAL,
// synchronous=FULL): seeding --users users (default 10,000, copies of one
// template with a pass phrase and no key sets) and --objects objects (default
// 50,000, empty objects shared with one reader) in one batch each, then the
// queries a first synchronisation runs: every user changed after 0 (the
// others in public form), every object change a reader may see, and every
// object's stored bytes by id; beside the last, a plain SQLite SELECT of the
// same blobs on a second connection.
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/vellumcrest_engine.h"
#include "server/store/office_seeding.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vc::test::Stopwatch;

struct Options
{
    std::size_t users = 10'000;
    std::size_t objects = 50'000;
};

// Reads the arguments as pairs of flag and value; a flag left without a value at the end is
// ignored. With "--users 200 --objects", argc is 4: i = 1 sets users to 200, then i = 3 fails 4 <
// 4 and objects stays at 50,000. An unknown flag is passed over together with its value.
Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        // strtoul gives 0 for text without digits, and no lower bound is applied here.
        if (std::strcmp(argv[i], "--users") == 0)
            options.users = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--objects") == 0)
            options.objects = std::strtoul(argv[i + 1], nullptr, 10);
    }
    return options;
}

// Takes the store's Status itself, not a bool, so that the reason can be printed before the
// process ends with code 1.
void require(const vc::Status& status, const char* what)
{
    if (!status) {
        std::fprintf(stderr, "%s: %s\n", what, status.reason().c_str());
        std::exit(1);
    }
}

// Serialises the users once more only to learn their size, so it is called after the timed query
// and adds nothing to its time.
std::size_t user_bytes(std::vector<std::unique_ptr<vellumcrest_user>>& users)
{
    std::size_t total = 0;
    for (auto& user : users) {
        ClearBuffer bytes;
        serialize_object_to_array(user.get(), bytes);
        total += bytes.GetSize();
    }
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const Options options = parse(argc, argv);
    vc::test::KeySession session;
    // Declared before the store: locals are destroyed in reverse order, so the store is gone
    // before its folder object.
    vc::test::TempDir temp;
    const auto folder = temp / "store";
    std::unique_ptr<vc::office::office_store> store;
    require(vc::office::office_store::create(folder, "office", store), "create");

    // The pass phrase is set once on the template, before the stopwatch starts, so its cost is not
    // part of the seeding rate.
    vellumcrest_user user_template;
    user_template.set_officename("office");
    require(user_template.change_passphrase(session.crypto, -1, 0, ObfuscatedString("pass phrase")),
            "pass phrase");
    vellumcrest_object object_template;
    // The share must name the user whose changes are queried below, or that query would have no
    // objects to report and both blob reads no ids.
    object_template.share_list().set_share("user0", vc::share_permission::kManager);

    std::printf("office store: %zu users, %zu objects, folder store (WAL, synchronous=FULL)\n", options.users,
                options.objects);
    Stopwatch watch;
    require(vc::office::seed_users(*store, user_template, "user", options.users), "seed users");
    const double user_seconds = watch.seconds();
    // Restarted so that the second reading covers the objects alone.
    watch.restart();
    require(vc::office::seed_objects(*store, object_template, options.objects), "seed objects");
    const double object_seconds = watch.seconds();
    std::printf("  seed users:              %10.0f records/s\n",
                vc::test::rate_per_second(static_cast<double>(options.users), user_seconds));
    std::printf("  seed objects:            %10.0f records/s\n",
                vc::test::rate_per_second(static_cast<double>(options.objects), object_seconds));

    std::unique_ptr<vellumcrest_user> requester;
    require(store->find_user("user0", requester), "find user0");
    // A lookup can succeed and still leave no record; the query below dereferences the requester,
    // so the run ends here.
    if (requester == nullptr) {
        std::fprintf(stderr, "user0 is not stored\n");
        return 1;
    }
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    const double users_read = vc::test::best_seconds(
        3, [&] { require(store->users_changed_after(0, *requester, 0, users), "users_changed_after"); });
    // The value is a count of bytes, whatever the name says.
    const double user_mb = static_cast<double>(user_bytes(users));
    std::printf("  users changed after 0:   %10.0f records/s  %8.1f MB/s (public form)\n",
                vc::test::rate_per_second(static_cast<double>(users.size()), users_read),
                vc::test::megabytes_per_second(user_mb, users_read));

    // These ids drive both the plain SELECT and the store's reads, so the two sides ask for the
    // same objects in the same order.
    std::vector<vc::office::object_change> changes;
    const double changes_read = vc::test::best_seconds(
        3, [&] { require(store->object_changes_after(0, "user0", 0, changes), "object_changes_after"); });
    std::printf("  object changes of user0: %10.0f ids/s\n",
                vc::test::rate_per_second(static_cast<double>(changes.size()), changes_read));

    sqlite3* plain = nullptr;
    sqlite3_open_v2((folder / vc::office::office_store::kStoreFileName).c_str(), &plain, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt* select = nullptr;
    // Prepared once outside the timing; the passes only bind, step and reset.
    sqlite3_prepare_v2(plain, "SELECT record FROM objects WHERE id = ?", -1, &select, nullptr);
    std::size_t plain_bytes = 0;
    const double plain_read = vc::test::best_seconds(3, [&] {
        // Cleared in each pass, so the total is that of one pass and matches the time of a single
        // pass, not of three.
        plain_bytes = 0;
        for (const auto& change : changes) {
            // SQLite numbers parameters from 1 but result columns from 0.
            sqlite3_bind_int64(select, 1, static_cast<sqlite3_int64>(change.object_id));
            if (sqlite3_step(select) == SQLITE_ROW)
                plain_bytes += static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
            // A stepped statement must be reset before it takes a new binding; without this the
            // next id would be refused.
            sqlite3_reset(select);
        }
    });
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(select);
    sqlite3_close(plain);
    const double plain_rate =
        vc::test::print_rate("plain SQLite SELECT", static_cast<double>(plain_bytes), plain_read);
    std::size_t object_bytes = 0;
    // One buffer serves all the ids of a pass, and its size is added after each read.
    const double objects_read = vc::test::best_seconds(3, [&] {
        object_bytes = 0;
        ClearBuffer bytes;
        bool found = false;
        for (const auto& change : changes) {
            require(store->find_object_bytes(change.object_id, bytes, found), "find_object_bytes");
            object_bytes += bytes.GetSize();
        }
    });
    vc::test::print_rate("objects by id", static_cast<double>(object_bytes), objects_read, "plain SQLite",
                         plain_rate);

    // The same time counted by records instead of bytes: 50,000 ids in 0.25 s would print 200,000
    // records/s.
    std::printf("  objects by id:           %10.0f records/s (%zu ids)\n",
                vc::test::rate_per_second(static_cast<double>(changes.size()), objects_read), changes.size());
    return 0;
}
