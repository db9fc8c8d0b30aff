// The saved form of the database index pinned as known answers, which are
// also the serialization fuzz target's seeds (fuzz/corpus/serialization): an
// index with an entry in every map, and one written with repeated keys and
// equal approximations. With VC_WRITE_OBJECT_SEEDS=1 the seeds are made again.
#include "database_test_records.h"

#include "engine/database/index/vellumcrest_database_index.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace database_index_seeds_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Index = vellumcrest_database_index;

// Keeps the tests and the fuzz target on one folder, so a seed written here is the one the fuzzer
// starts from.
std::filesystem::path seed_path(const std::string& name)
{
    return vc::test::source_dir() / "fuzz" / "corpus" / "serialization" / name;
}

// Copies the content out of the local ClearBuffer, so the returned bytes outlive it and can be
// compared as a plain vector.
Bytes to_bytes(vellumcrest_serialized_object& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    return Bytes(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

// Compares the bytes with the stored seed, or stores them when asked to.
void expect_seed(const std::string& name, const Bytes& bytes)
{
    const char* writing = std::getenv("VC_WRITE_OBJECT_SEEDS");
    if (writing && std::string(writing) == "1") {
        // The stream lives in this block, so it is flushed and closed before the same path is
        // opened for reading below. Writing does not skip the comparison: the fresh file is read
        // back and must hold the same bytes. A seed that cannot be opened reads as empty and fails
        // it.
        std::ofstream out(seed_path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(seed_path(name), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes) << "seed " << name;
}

// The expected class tag goes into the read, which is what the downcast at the end relies on. A
// refused read is recorded with EXPECT and does not stop the test, so callers assert on the
// pointer before using it.
std::unique_ptr<Index> read_index(const Bytes& bytes)
{
    std::unique_ptr<vellumcrest_serialized_object> read;
    const vc::Status status = try_serialize_object_from_array(
        static_cast<std::uint32_t>(bytes.size()), bytes.data(),
        &vellumcrest_engine_serializer::object_builder, Index::kClassTag, read);
    EXPECT_TRUE(status) << status.reason();
    return std::unique_ptr<Index>(static_cast<Index*>(read.release()));
}

TEST(DatabaseIndexSeeds, AnIndexWithEveryKindOfEntry)
{
    Index index;
    index.set_database_type(1);
    index.set_global_values_record(2);
    index.set_office_data_record(3);
    index.set_share_groups_record(4);
    index.update_persistent_state_index(1, 5);
    index.update_user_index("Ann", 0, 6);
    // Names are told apart by case, so this adds a second user and does not touch the record 6 of
    // "Ann".
    index.update_user_index("ann", 0, 7);
    index.update_user_activity_index("ann", 8);
    // The two ids do not fit in 32 bits, so the saved form has to carry them whole. Both objects
    // share one approximation, which gives that map two entries under an equal key.
    index.update_object_index(0x123456789, 1000, 3, false, 0xDEADBEEF, 9);
    index.update_object_index(0x12345678A, 1001, 3, false, 0xDEADBEEF, 10);
    // A null unique id gets no approximation entry; the 0 passed with it is not indexed.
    index.update_object_index(42, 1002, 4, true, 0, 11);
    index.update_deleted_object_index(43, 12);
    index.update_cached_reconstructed_version_index(42, 3, 13);
    index.update_object_private_data_index("ann", 42, 1003, 14);
    const Bytes bytes = to_bytes(index);
    expect_seed("database_index", bytes);

    const auto read = read_index(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->same_entries(index));
    // The set is each record number handed out above, 2 to 14. The 1 is the database type and a
    // state id, not a record.
    EXPECT_TRUE(read->check_consistent({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST(DatabaseIndexSeeds, AnIndexWrittenWithRepeatedKeys)
{
    // The fields are written by hand because an index keeps one entry per key in its ordinary maps
    // and could not save a repeated one. The order and the widths must follow the index's own
    // saved form.
    vc::test::RawFields fields(Index::kClassTag, [](vellumcrest_serializer& s) {
        for (std::uint32_t field : {1u, 2u, 3u, 4u})
            s.write_varint32(field);
        s.write_varint32(2); // persistent states: 1 -> 5, then 1 -> 6
        for (std::uint32_t value : {1u, 5u, 1u, 6u})
            s.write_varint32(value);
        for (int map = 0; map < 4; ++map) // users .. user activities
            s.write_varint32(0);
        s.write_varint32(2); // objects: 7 -> (1, 8), 9 -> (1, 7)
        for (std::uint32_t value : {7u, 1u, 8u, 9u, 1u, 7u})
            s.write_varint32(value);
        s.write_varint32(2); // approximations: 3 -> 7, 3 -> 8
        for (std::uint32_t value : {3u, 7u, 3u, 8u})
            s.write_varint32(value);
        s.write_varint32(0);
        s.write_varint32(2); // object records 7 and 8, approximation 3
        for (std::uint32_t number : {7u, 8u}) {
            // One entry is the record number, a 64-bit timestamp, the null flag and the
            // approximation.
            s.write_varint32(number);
            s.write_varint64(5);
            bool null = false;
            s.bufferize(null);
            s.write_varint32(3);
        }
        s.write_varint32(0);
        s.write_varint32(0);
        s.write_varint32(1); // private data of "ann": object 7 -> 9 twice
        std::string name = "ann";
        s.bufferize(name);
        s.write_varint32(2);
        for (std::uint32_t value : {7u, 9u, 7u, 10u})
            s.write_varint32(value);
        s.write_varint32(0);
        s.write_varint32(0);
    });
    const Bytes bytes = to_bytes(fields);
    expect_seed("database_index_repeated_keys", bytes);

    const auto read = read_index(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->lookup_persistent_state_record(1), 6u);
    EXPECT_EQ(read->lookup_object_private_data_record("ann", 7), 10u);
    // Equal approximations are both kept and come back in reverse order, so the entry written
    // last, 3 -> 8, stands first.
    EXPECT_EQ(read->approximations().begin()->second, 8u);
    // Records 5 and 9 are not in the set: 1 -> 6 replaced 1 -> 5, and 7 -> 10 replaced 7 -> 9. Had
    // a first entry survived, the index would name a record that is not stored.
    EXPECT_TRUE(read->check_consistent({2, 3, 4, 6, 7, 8, 10}));
}

} // namespace

} // namespace database_index_seeds_test
