// The seeds of the database fuzz target (fuzz/corpus/database_open): a fresh
// database, one with users and objects, each with its saved index and after
// an unclean stop, a saved index that repeats keys, and a data file holding
// two records of one user. Each must keep doing what it was made for: the
// first ones open (and the repeated keys really are read back), the last one
// is refused with a reason.
//
// With VC_WRITE_DATABASE_SEEDS=1 the test makes the seeds again.
#include "database_test_support.h"
#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/database_fuzz_files.h"
#include "support/fault_file_system.h"
#include "support/key_session.h"
#include "support/status_assertions.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

using namespace vc::test;

namespace {

constexpr std::uint32_t kDatabaseType = 1;

// Just the exact value "1" turns writing on; unset, empty or "true" leaves the seeds in the source
// tree alone. The null test must come first, because a std::string can't be built from a null
// pointer.
bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_DATABASE_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

std::filesystem::path seed_path(const std::string& name)
{
    return source_dir() / "fuzz" / "corpus" / "database_open" / name;
}

// A file that can't be opened gives an empty vector instead of an error, and the test turns that
// into its "missing seed" failure.
std::vector<std::uint8_t> read_seed(const std::string& name)
{
    std::ifstream in(seed_path(name), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_seed(const std::string& name, const DatabaseFiles& files)
{
    const std::vector<std::uint8_t> bytes = join_database_files(files);
    std::filesystem::create_directories(seed_path(name).parent_path());
    // Truncating matters when a new seed is shorter than the old one, which would otherwise keep
    // its old tail.
    std::ofstream out(seed_path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since the stream stays in its failed state through the
    // write.
    if (!out)
        throw std::runtime_error("cannot write seed " + name);
}

// For the steps that work on the data file directly, past vellumcrest_database. They run after the
// creating function has returned, when its database object is gone.
std::filesystem::path data_file_below(const std::filesystem::path& base)
{
    return fuzz_database_folder(base) / vellumcrest_database::kDataFileName;
}

void create_fresh(const std::filesystem::path& base)
{
    vellumcrest_database db;
    ASSERT_TRUE(
        IsOk(db.create_database(base.string(), kDatabaseType, kFuzzDatabaseOffice, kFuzzDatabaseUser)));
}

// The fixed timestamp keeps the content the same from run to run. Calling it twice with one name
// gives equal users, which add_second_record_of_user relies on. Carol is the one disabled user.
std::unique_ptr<vellumcrest_user> user_named(const std::string& name)
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(name);
    user->set_officename(kFuzzDatabaseOffice);
    user->set_enabled(name != "carol");
    user->set_timestamp(1'700'000'000);
    return user;
}

// Users whose names differ only in case, objects of two types with a null,
// a shared and distinct unique ids, and a persistent state.
void create_with_users_and_objects(const std::filesystem::path& base)
{
    // Supplies the crypto object that the unique ids below are calculated with.
    KeySession session;
    vellumcrest_database db;
    ASSERT_TRUE(
        IsOk(db.create_database(base.string(), kDatabaseType, kFuzzDatabaseOffice, kFuzzDatabaseUser)));
    db.begin_transaction();
    for (const char* name : {"alice", "bob", "Bob", "carol"})
        db.write_user(*user_named(name));
    // Gives ids 100 to 104 with types 1, 2, 1, 2, 1. Object 100 has the null unique id; 101 and
    // 102 hash "content 1" and "content 2"; the min makes both 103 and 104 hash "content 3", so
    // those two share an id.
    for (std::uint32_t i = 0; i < 5; ++i) {
        vellumcrest_object object;
        object.set_object_id(100 + i);
        object.set_object_type(1 + i % 2);
        object.set_timestamp(1'700'000'100 + i);
        if (i == 0)
            object.unique_id().reset();
        else
            object.unique_id().calculate(0, session.crypto, {"content ", std::to_string(std::min(i, 3u))});
        db.write_object(object);
    }
    vellumcrest_persistent_state state;
    state.set_state_id(7);
    db.write_persistent_state(state);
    db.commit_transaction();
    db.close();
}

// The saved form of the index with every map's first key written twice: first
// with a wrong value, then with the right one, which a reader keeps.
class RepeatedKeysIndex final : public vellumcrest_serialized_object
{
public:
    explicit RepeatedKeysIndex(const vellumcrest_database_index& index) : index_(index) {}
    // Carries the real index's tag, so the saved bytes pass for a vellumcrest_database_index when
    // the store is opened again.
    std::uint32_t get_class_tag() const override { return vellumcrest_database_index::kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    // Sections have no names in the output, so their order and integer widths must match what
    // vellumcrest_database_index reads for version 2. A change to that layout has to be repeated
    // here.
    void bufferize(vellumcrest_serializer& s) override
    {
        if (!s.is_writing())
            throw std::logic_error("write only");
        for (std::uint32_t value : {index_.get_database_type(), index_.global_values_record(),
                                    index_.office_data_record(), index_.share_groups_record()})
            s.write_varint32(value);
        // The callbacks are passed value first, then key, although write_map puts the key first in
        // the output. 0x7777 is the wrong value that the second copy of the key has to replace.
        write_map(
            s, index_.persistent_states(), [&](std::uint32_t v) { s.write_varint32(v); },
            [&](std::uint32_t k) { s.write_varint32(k); }, 0x7777u);
        // Map keys are const, while bufferize is the same call for reading and writing and gets a
        // string it may modify, hence the copy.
        const auto string_key = [&](const std::string& k) {
            std::string copy = k;
            s.bufferize(copy);
        };
        write_map(
            s, index_.users(), [&](std::uint32_t v) { s.write_varint32(v); }, string_key, 0x7777u);
        // A zero count still has to be written to hold the section's place. The index read back
        // must compare equal through same_entries even with the sections left empty here.
        s.write_varint32(0); // users by timestamp
        s.write_varint32(0); // user timestamps
        write_map(
            s, index_.user_activities(), [&](std::uint32_t v) { s.write_varint32(v); }, string_key, 0x7777u);
        write_map(
            s, index_.objects(),
            [&](const vellumcrest_database_index::object_entry& v) {
                // The wrong entry passed below has type 9, while the objects in this seed have
                // types 1 and 2, so a reader that kept the first copy would differ in both fields.
                s.write_varint32(v.object_type);
                s.write_varint32(v.record_number);
            },
            [&](std::uint64_t k) { s.write_varint64(k); },
            vellumcrest_database_index::object_entry{9, 0x7777u});
        // No key is repeated on purpose in this section: one approximation may rightly have
        // several entries, so the count is the plain size, without the extra one write_map adds.
        s.write_varint32(static_cast<std::uint32_t>(index_.approximations().size()));
        // Read back, equal approximations come in reverse order: write them so.
        for (auto it = index_.approximations().begin(); it != index_.approximations().end();) {
            // Takes one group of equal keys at a time. For example, entries 5:1, 5:2, 9:3 are
            // written as 5:2, 5:1, 9:3: reversed within a group, while the groups keep their
            // order.
            const auto range = index_.approximations().equal_range(it->first);
            std::vector<std::uint32_t> numbers;
            for (auto entry = range.first; entry != range.second; ++entry)
                numbers.push_back(entry->second);
            for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
                s.write_varint32(it->first);
                s.write_varint32(*number);
            }
            // Jumps past the whole group; stepping by one entry would write the group again.
            it = range.second;
        }
        s.write_varint32(0); // objects by timestamp
        write_map(
            s, index_.object_records(),
            [&](const vellumcrest_database_index::object_record_entry& v) {
                s.write_varint64(v.timestamp);
                bool null = v.unique_id_null;
                s.bufferize(null);
                s.write_varint32(v.approximation);
            },
            [&](std::uint32_t k) { s.write_varint32(k); },
            vellumcrest_database_index::object_record_entry{1, false, 0x7777u});
        s.write_varint32(0); // deleted objects
        s.write_varint32(0); // cached reconstructed versions
        s.write_varint32(0); // users with private data
    }

private:
    // A map {a:1, b:2} is written as count 3, then a:wrong, a:1, b:2. The wrong value must come
    // first, because the later copy wins. An empty map has no first key to repeat and is written
    // as a bare 0. The type of the wrong value comes from the map, so a plain literal converts to
    // it.
    template <class Map, class WriteValue, class WriteKey>
    static void write_map(vellumcrest_serializer& s, const Map& map, WriteValue write_value,
                          WriteKey write_key, const typename Map::mapped_type& wrong)
    {
        s.write_varint32(static_cast<std::uint32_t>(map.empty() ? 0 : map.size() + 1));
        if (map.empty())
            return;
        write_key(map.begin()->first);
        write_value(wrong);
        for (const auto& [key, value] : map) {
            write_key(key);
            write_value(value);
        }
    }

    // Not owned: the index must outlive this object, including the store.close that serializes it.
    const vellumcrest_database_index& index_;
};

// Reads the envelope into a real index, not a RepeatedKeysIndex, so the production reading code
// decides which copy of a repeated key stays. deserialize has to run before the index is read from
// the buffer.
std::unique_ptr<vellumcrest_database_index> read_index(std::vector<std::uint8_t> envelope)
{
    vellumcrest_serialization_buffer buffer;
    buffer.append(envelope.data(), static_cast<std::uint32_t>(envelope.size()));
    vellumcrest_serializer reader(&buffer, &vellumcrest_engine_serializer::object_builder);
    reader.deserialize();
    auto index = std::make_unique<vellumcrest_database_index>();
    reader.bufferize(static_cast<vellumcrest_serialized_object&>(*index));
    return index;
}

// Saves the datastore's index again with the database index rewritten with
// repeated keys; checks that they read back to the same index.
void repeat_keys_in_saved_index(const std::filesystem::path& base)
{
    vellumcrest_datastore store;
    std::unique_ptr<vellumcrest_serialized_object> caller;
    ASSERT_TRUE(IsOk(store.open(data_file_below(base).string(), true, caller)));
    ASSERT_NE(caller, nullptr);
    // This check is what makes the unchecked static_cast below valid.
    ASSERT_EQ(caller->get_class_tag(), vellumcrest_database_index::kClassTag);
    const auto& index = static_cast<const vellumcrest_database_index&>(*caller);
    RepeatedKeysIndex repeated(index);

    // Serializes the rewritten index on its own first, so that a wrong result shows up here and
    // not just as a seed that fails to open later.
    vellumcrest_serialization_buffer written;
    vellumcrest_serializer writer(&written);
    writer.serialize(&repeated);
    std::vector<std::uint8_t> envelope(written.data(), written.data() + written.used_length());
    EXPECT_TRUE(read_index(envelope)->same_entries(index));
    // Closing with the rewritten index saves it in place of the one that was read. That one, held
    // by caller, must still be alive, as its entries are what gets written.
    store.close(&repeated);
}

// Appends straight to the data file, so neither the database nor its index takes part. The
// database already holds a "bob", which makes this the second record under that name.
void add_second_record_of_user(const std::filesystem::path& base)
{
    append_records(data_file_below(base), {serialized(*user_named("bob"))});
}

struct Seed
{
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::uint8_t flags;
    // When false, the saved index is dropped from the seed, which is how an unclean stop is
    // imitated.
    bool keep_saved_index;
    bool opens;
    // Expected to be false when the index is ignored by flag, when it is missing, and when the
    // open is refused.
    bool adopts_saved_index;
};

const Seed kSeeds[] = {
    {"fresh", create_fresh, 0, true, true, true},
    {"fresh_index_ignored", create_fresh, DatabaseFiles::kIgnoreSavedIndex, true, true, false},
    {"users_and_objects", create_with_users_and_objects, 0, true, true, true},
    {"users_and_objects_unclean_stop", create_with_users_and_objects, 0, false, true, false},
    {"repeated_keys_in_saved_index",
     [](const std::filesystem::path& base) {
         // The database has to be complete and closed first: the next step opens its data file and
         // needs the saved index in it.
         create_with_users_and_objects(base);
         repeat_keys_in_saved_index(base);
     },
     0, true, true, true},
    {"two_records_of_one_user",
     [](const std::filesystem::path& base) {
         // The seed made here also drops its saved index, so the open has to go by the records
         // themselves and meets both of bob's.
         create_with_users_and_objects(base);
         add_second_record_of_user(base);
     },
     0, false, false, false},
};

TEST(DatabaseFuzzSeeds, OpenAsMadeFor)
{
    for (const Seed& seed : kSeeds) {
        SCOPED_TRACE(seed.name);
        if (writing_seeds()) {
            const TempDir temp;
            seed.make(temp.path());
            DatabaseFiles files = read_database_files(temp.path());
            files.flags = seed.flags;
            if (!seed.keep_saved_index)
                files.saved_index.clear();
            write_seed(seed.name, files);
        }
        // The seed is read back from the source tree even when it was just written, so a writing
        // run checks the stored file too.
        const std::vector<std::uint8_t> input = read_seed(seed.name);
        // Ends the whole test at the first missing seed, whereas the expectations below let the
        // loop go on to the next one.
        ASSERT_FALSE(input.empty()) << "missing seed";
        const DatabaseFiles files = split_database_files(input.data(), input.size());
        // Catches a stored seed that no longer agrees with its row in kSeeds.
        EXPECT_EQ(files.saved_index.empty(), !seed.keep_saved_index);
        const TempDir temp;
        UnflushedFileSystem fs;
        // Starts as false so that a refused open has a defined value to compare.
        bool adopted = false;
        const vc::Status opened = open_database_files(temp.path(), files, fs, &adopted);
        EXPECT_EQ(opened.is_ok(), seed.opens) << opened.reason();
        EXPECT_EQ(adopted, seed.adopts_saved_index);
    }
}

} // namespace
