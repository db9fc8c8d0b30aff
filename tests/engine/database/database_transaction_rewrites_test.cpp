// One record written more than once in a single transaction, of every kind
// the database stores: twice at one size and at another, after and before a
// removal, and again after its cache has let it go. Read back inside the
// transaction, it is what the transaction last wrote. Each sequence is
// committed or aborted; the database then holds the last write or what was
// there before, and so does it after a reopen, with an index that matches
// its records.
#include "database_test_support.h"

#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_group.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"
#include "support/fault_file_system.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vc::test::IsOk;
using vc::test::kOffice;
using vc::test::kType;
using vc::test::kUser;
using Value = std::optional<std::uint64_t>;

// The value a record holds before the transaction under test. It differs from every value the
// sequences write, so a read after an abort tells the old record from a rewritten one. None of the
// values is 0, because the global values reader takes 0 as no record.
constexpr std::uint64_t kCommitted = 3;
constexpr std::uint64_t kSmall = 5;
constexpr std::uint64_t kSmallToo = 6; // the same size as kSmall
// Above 4,294,967,295, so a path that narrowed it to 32 bits would read back another number. As
// text it takes ten digits where kSmall takes one, which changes the size of the kinds that store
// text.
constexpr std::uint64_t kLarge = 5'000'000'000;
// Shared by the object, private data and cached version kinds. The filler records start at 100, so
// they never land on this id.
constexpr std::uint64_t kObject = 11;

// Every record kind through the database's own interface: the record under
// one key written with a value, read back, removed where the kind allows it,
// and others of the kind under other keys.
struct RecordKind
{
    const char* name;
    std::function<void(vellumcrest_database&, std::uint64_t)> write;
    // Gives nullopt when there is no record, so a missing record and a wrong value both fail the
    // same comparison.
    std::function<Value(vellumcrest_database&)> read;
    std::function<void(vellumcrest_database&)> remove;           // null: never removed
    std::function<void(vellumcrest_database&, int)> write_other; // null: one record of its kind
};

// Reverses text_of. An empty buffer counts as no record and has to be caught first, as std::stoull
// throws on an empty string.
Value number_in(const ClearBuffer& bytes)
{
    if (bytes.GetSize() == 0)
        return std::nullopt;
    // Built from pointer and size, so the buffer need not end in a zero byte.
    return std::stoull(std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()));
}

// Decimal digits make the stored length follow the value: 5 and 6 give one character each,
// 5,000,000,000 gives ten.
ClearBuffer text_of(std::uint64_t value)
{
    return ClearBuffer(std::to_string(value).c_str());
}

// The table's lambdas capture the writers below by value, since those are locals that are gone
// once the table is returned. A capture by reference would dangle.
std::vector<RecordKind> record_kinds()
{
    const auto write_user = [](vellumcrest_database& database, const std::string& name, std::uint64_t value) {
        auto user = vc::test::make_user(name);
        // User timestamps are signed. kLarge fits in 63 bits, so the cast here and the one back in
        // the reader lose nothing.
        user->set_timestamp(static_cast<std::int64_t>(value));
        database.write_user(*user);
    };
    const auto write_object = [](vellumcrest_database& database, std::uint64_t id, std::uint64_t value) {
        vellumcrest_object object;
        object.set_object_id(id);
        object.set_timestamp(value);
        object.unique_id().reset();
        database.write_object(object);
    };
    const auto write_private_data = [](vellumcrest_database& database, std::uint64_t id,
                                       std::uint64_t value) {
        vellumcrest_object_private_data record;
        // User name and object id together form the key. Both must match what the reader passes to
        // fetch_object_private_data.
        record.set_username(kUser);
        record.set_object_id(id);
        record.set_timestamp(value);
        database.write_object_private_data(record);
    };
    const auto write_version = [](vellumcrest_database& database, std::uint32_t version,
                                  std::uint64_t value) {
        vellumcrest_cached_reconstructed_version record;
        record.object_id = kObject;
        record.version_id = version;
        // The value travels as text through set_buffer and comes back through get_closing_value,
        // where number_in parses it.
        record.set_buffer(text_of(value));
        database.write_cached_reconstructed_version(record);
    };
    const auto write_state = [](vellumcrest_database& database, std::uint32_t state_id, std::uint64_t value) {
        vellumcrest_persistent_state record;
        record.set_state_id(state_id);
        record.set_stream_size(value);
        database.write_persistent_state(record);
    };
    return {
        {"global values",
         [](vellumcrest_database& database, std::uint64_t value) {
             database.write_last_known_object_timestamp(value);
         },
         [](vellumcrest_database& database) -> Value {
             const std::uint64_t value = database.fetch_last_known_object_timestamp();
             // A database that was never given a timestamp reads 0, which is turned into nullopt
             // so that this kind starts out absent like the others.
             return value == 0 ? std::nullopt : Value(value);
         },
         nullptr, nullptr},
        {"office data",
         [](vellumcrest_database& database, std::uint64_t value) {
             // Fetches the record, changes the policy alone and writes the whole record back, so
             // each write builds on what the transaction already holds.
             auto record = database.fetch_office_data();
             record->set_policy(1, text_of(value));
             database.write_office_data(*record);
         },
         [](vellumcrest_database& database) { return number_in(database.fetch_office_data()->get_policy()); },
         nullptr, nullptr},
        {"share groups",
         [](vellumcrest_database& database, std::uint64_t value) {
             // Each write starts from an empty list with one group, named after the value. A write
             // therefore has to replace the stored list: were groups added to it, the reader's
             // front() would still show the first value.
             vellumcrest_share_groups record;
             auto group = std::make_unique<vellumcrest_share_group>();
             group->set_name(std::to_string(value));
             record.add_share_group(std::move(group));
             database.write_share_groups(record);
         },
         [](vellumcrest_database& database) -> Value {
             const auto record = database.fetch_share_groups();
             if (record->get_share_group_count() == 0)
                 return std::nullopt;
             return std::stoull(record->get_share_groups().front()->get_name());
         },
         nullptr, nullptr},
        {"user",
         [=](vellumcrest_database& database, std::uint64_t value) { write_user(database, "bob", value); },
         [](vellumcrest_database& database) -> Value {
             // Another user than kUser, under whose name the database is opened.
             const auto user = database.fetch_user("bob");
             return user ? Value(static_cast<std::uint64_t>(user->get_timestamp())) : std::nullopt;
         },
         nullptr,
         [=](vellumcrest_database& database, int other) {
             write_user(database, "other" + std::to_string(other), kSmall);
         }},
        {"object",
         [=](vellumcrest_database& database, std::uint64_t value) { write_object(database, kObject, value); },
         [](vellumcrest_database& database) -> Value {
             const auto object = database.fetch_object(kObject);
             return object ? Value(object->get_timestamp()) : std::nullopt;
         },
         [](vellumcrest_database& database) { database.remove_object(kObject); },
         [=](vellumcrest_database& database, int other) {
             // Ids 100 to 164 over the 65 calls, clear of kObject.
             write_object(database, 100 + static_cast<std::uint64_t>(other), kSmall);
         }},
        {"object private data",
         [=](vellumcrest_database& database, std::uint64_t value) {
             write_private_data(database, kObject, value);
         },
         [](vellumcrest_database& database) -> Value {
             const auto record = database.fetch_object_private_data(kUser, kObject);
             return record ? Value(record->get_timestamp()) : std::nullopt;
         },
         [](vellumcrest_database& database) { database.remove_object_private_data(true, {kObject}); },
         [=](vellumcrest_database& database, int other) {
             write_private_data(database, 100 + static_cast<std::uint64_t>(other), kSmall);
         }},
        {"cached version",
         [=](vellumcrest_database& database, std::uint64_t value) { write_version(database, 2, value); },
         [](vellumcrest_database& database) -> Value {
             // Version 2 of kObject. The fillers are versions 100 to 164 of the same object, so
             // only the version number keeps them apart from this record.
             const auto record = database.fetch_cached_reconstructed_version(kObject, 2);
             return record ? number_in(record->get_closing_value()) : std::nullopt;
         },
         [](vellumcrest_database& database) { database.remove_cached_reconstructed_version(kObject, 2); },
         [=](vellumcrest_database& database, int other) {
             write_version(database, 100 + static_cast<std::uint32_t>(other), kSmall);
         }},
        {"persistent state",
         [=](vellumcrest_database& database, std::uint64_t value) { write_state(database, 4, value); },
         [](vellumcrest_database& database) -> Value {
             const auto record = database.fetch_persistent_state(4);
             return record ? Value(record->get_stream_size()) : std::nullopt;
         },
         nullptr,
         [=](vellumcrest_database& database, int other) {
             write_state(database, 100 + static_cast<std::uint32_t>(other), kSmall);
         }},
    };
}

// One step of a transaction: a write of the value, the removal, or writes
// of more records of the kind than its cache keeps.
struct Step
{
    enum class Kind { write, remove, others } kind;
    // Used by write steps only; the removal and the fillers leave it at 0.
    std::uint64_t value = 0;
};

Step written(std::uint64_t value)
{
    return {Step::Kind::write, value};
}
constexpr Step kRemoved{Step::Kind::remove};
constexpr Step kOthers{Step::Kind::others};
// Must stay above the number of records the cache of any kind keeps. If a cache grew past it, the
// record under test would stay cached and the sequences with kOthers would pass without reading it
// back from storage.
constexpr int kMoreThanACacheHolds = 65;

struct Sequence
{
    const char* name;
    // A committed record (kCommitted) before the transaction.
    bool committed_first;
    // Run in this order inside one transaction.
    std::vector<Step> steps;
    // What a read gives once the steps are done: the value of the last write to the key, or
    // nullopt if a removal came after it. kOthers does not change it.
    Value last;
};

// Calls the kind's functions without looking whether they are set. An empty std::function throws
// std::bad_function_call, so applies must have accepted the sequence first.
void run(vellumcrest_database& database, const RecordKind& kind, const Step& step)
{
    switch (step.kind) {
    case Step::Kind::write:
        kind.write(database, step.value);
        return;
    case Step::Kind::remove:
        kind.remove(database);
        return;
    case Step::Kind::others:
        // These writes join the same open transaction and use other keys, so the record under test
        // can leave the cache while its own change is still uncommitted.
        for (int other = 0; other < kMoreThanACacheHolds; ++other)
            kind.write_other(database, other);
        return;
    }
}

// Drops sequences that need a function the kind lacks. Global values have neither removal nor
// fillers and run 4 of the 11 sequences; users have fillers but no removal and run 7; objects run
// all 11.
bool applies(const RecordKind& kind, const Sequence& sequence)
{
    for (const Step& step : sequence.steps)
        if ((step.kind == Step::Kind::remove && !kind.remove) ||
            (step.kind == Step::Kind::others && !kind.write_other))
            return false;
    return true;
}

// Builds a second index from the records and compares it with the one the database kept up to date
// step by step. A failed ASSERT here leaves only this helper, and the test goes on.
void expect_index_matches_records(vellumcrest_database& database)
{
    vellumcrest_database_index rebuilt;
    ASSERT_TRUE(IsOk(database.build_fresh_index(rebuilt)));
    EXPECT_TRUE(rebuilt.same_entries(database.index()));
}

TEST(DatabaseTransactionRewrites, EveryKindWrittenAgainInOneTransactionCommitsAbortsAndReopens)
{
    const Sequence sequences[] = {
        {"a new record written twice at one size", false, {written(kSmall), written(kSmallToo)}, kSmallToo},
        {"a new record written twice at another size", false, {written(kSmall), written(kLarge)}, kLarge},
        {"a stored record written twice", true, {written(kLarge), written(kSmall)}, kSmall},
        {"a stored record written three times",
         true,
         {written(kSmall), written(kSmallToo), written(kLarge)},
         kLarge},
        {"a stored record removed and written again", true, {kRemoved, written(kSmall)}, kSmall},
        {"a new record written, removed and written again",
         false,
         {written(kSmall), kRemoved, written(kLarge)},
         kLarge},
        {"a stored record written and removed", true, {written(kLarge), kRemoved}, std::nullopt},
        {"a stored record written again after its cache let it go",
         true,
         {written(kSmall), kOthers, written(kLarge)},
         kLarge},
        {"a stored record removed after its cache let it go",
         true,
         {written(kSmall), kOthers, kRemoved},
         std::nullopt},
        {"a new record read back after its cache let it go", false, {written(kSmall), kOthers}, kSmall},
        {"a stored record read back after its cache let it go", true, {written(kLarge), kOthers}, kLarge},
    };
    // Declared outside the loops so that it outlives each database built on it, and shared by the
    // first open and the reopen of a round.
    vc::test::UnflushedFileSystem fs;
    for (const RecordKind& kind : record_kinds()) {
        for (const Sequence& sequence : sequences) {
            if (!applies(kind, sequence))
                continue;
            // Both endings start from their own new folder, so nothing of the committed round
            // reaches the aborted one.
            for (const bool commit : {true, false}) {
                SCOPED_TRACE(std::string(kind.name) + ": " + sequence.name +
                             (commit ? ", committed" : ", aborted"));
                vc::test::DatabaseFolder folder;
                auto database = std::make_unique<vellumcrest_database>(fs);
                ASSERT_TRUE(IsOk(database->open_database(folder.base(), kType, kOffice, kUser, false)));
                // Committed in a transaction of its own, so that aborting the next one must bring
                // back kCommitted and not an empty key.
                if (sequence.committed_first) {
                    database->begin_transaction();
                    kind.write(*database, kCommitted);
                    database->commit_transaction();
                }
                const Value before = kind.read(*database);
                // Stops the test on a wrong start, since the abort check below compares against
                // this value.
                ASSERT_EQ(before, sequence.committed_first ? Value(kCommitted) : std::nullopt);

                database->begin_transaction();
                for (const Step& step : sequence.steps)
                    run(*database, kind, step);
                // Read before the transaction ends, so the database has to answer with its
                // uncommitted state. After kOthers that state can no longer come from the cache.
                EXPECT_EQ(kind.read(*database), sequence.last) << "inside the transaction";
                if (commit)
                    EXPECT_TRUE(database->commit_transaction());
                else
                    database->abort_transaction();
                // For "a stored record written twice" a commit leaves 5, the last write, and an
                // abort leaves 3, the value from before.
                const Value expected = commit ? sequence.last : before;
                EXPECT_EQ(kind.read(*database), expected);
                EXPECT_FALSE(database->is_unusable());
                // Needed after an abort as well: the index entries changed by the steps must go
                // back together with the records.
                expect_index_matches_records(*database);

                database->close();
                // A new database object starts without the caches of the old one, so the reads
                // below depend on what reached the files.
                database = std::make_unique<vellumcrest_database>(fs);
                ASSERT_TRUE(IsOk(database->open_database(folder.base(), kType, kOffice, kUser, false)));
                // Without this check an index rebuilt at opening would satisfy the comparison
                // below and hide a saved index that was not usable.
                EXPECT_TRUE(database->adopted_saved_index());
                EXPECT_EQ(kind.read(*database), expected) << "after the reopen";
                expect_index_matches_records(*database);
                database->close();
            }
        }
    }
}

} // namespace
