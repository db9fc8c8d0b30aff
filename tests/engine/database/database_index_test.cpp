// The database index: rebuild from the records, its saved form, the updates
// and lookups, the unique-id walk and the check of a saved index.
#include "database_test_records.h"

#include "engine/database/cache/vellumcrest_record_cache.h"
#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/database/index/vellumcrest_unique_id_match.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"

#include "support/fatal_cases.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

namespace {

using vc::test::IsOk;
using vc::test::IsRefused;
using vc::test::RawFields;
using vc::test::RecordStore;
using Bytes = std::vector<std::uint8_t>;
using Index = vellumcrest_database_index;
// The answer of a lookup that finds no entry, and the value a singleton's number has until it is
// set.
constexpr std::uint32_t kNone = Index::kNoRecord;

// The database type is set by hand because the rebuild is given just the store. A refused rebuild
// fails the test through EXPECT but still returns the index, so later expectations may fail as
// well.
Index rebuilt(vellumcrest_datastore& store)
{
    Index index;
    index.set_database_type(1);
    EXPECT_TRUE(IsOk(index.build_indexes(store)));
    return index;
}

// The saved fields after the envelope, class tag and version.
Bytes saved_fields(Index& index)
{
    ClearBuffer bytes;
    serialize_object_to_array(&index, bytes);
    // 0x01, Adler-32, tag 98 and version 2 (one varint byte each).
    return Bytes(bytes.GetData() + 7, bytes.GetData() + bytes.GetSize());
}

// Feeds the reader a saved form that an index would not write itself, such as repeated keys or
// negative counts. The class tag given to the read is what the downcast relies on, so the fields
// must be made with the same tag.
std::unique_ptr<Index> read_index(RawFields fields)
{
    ClearBuffer bytes;
    serialize_object_to_array(&fields, bytes);
    std::unique_ptr<vellumcrest_serialized_object> read;
    serialize_object_from_array(bytes, &vellumcrest_engine_serializer::object_builder, Index::kClassTag,
                                read);
    return std::unique_ptr<Index>(static_cast<Index*>(read.release()));
}

// The singletons take the record numbers 2, 3 and 4 in a fresh store, so the first record a test
// puts after them gets 5. Other tests here count on these numbers.
TEST(DatabaseIndex, FreshDatabaseRebuildsToItsSingletonsAndSavesTheirNumbersAndEmptyMaps)
{
    RecordStore records;
    records.put_singletons();
    Index index = rebuilt(records.store);
    EXPECT_EQ(index.get_database_type(), 1u);
    EXPECT_EQ(index.global_values_record(), 2u);
    EXPECT_EQ(index.office_data_record(), 3u);
    EXPECT_EQ(index.share_groups_record(), 4u);
    EXPECT_TRUE(IsOk(index.check_consistent(records.store)));

    // Type and the three numbers, eleven empty maps, no user with private data.
    Bytes expected{0x01, 0x02, 0x03, 0x04};
    // Each empty map is saved as its count alone, a varint 0 of one byte, so the whole is 4 + 11 +
    // 1 = 16 bytes and the padding with zeros spells out the rest.
    expected.resize(4 + 11 + 1, 0x00);
    EXPECT_EQ(saved_fields(index), expected);
}

// Closing the datastore with the index saves it beside the datastore's own index, and opening
// hands it back as the caller object. The user and the object follow the singletons 2 to 4, hence
// the records 5 and 6 at the end.
TEST(DatabaseIndex, TravelsAsTheCallerObjectOfTheSavedDatastoreIndex)
{
    RecordStore records;
    records.put_singletons();
    auto user = vc::test::make_user("ann");
    records.put(*user);
    auto object = vc::test::make_object(7, 3, Bytes{1, 2, 3, 4});
    records.put(*object);
    Index index = rebuilt(records.store);
    records.store.close(&index);

    std::unique_ptr<vellumcrest_serialized_object> caller;
    ASSERT_TRUE(IsOk(records.store.open(records.store.data_file_name(), true, caller)));
    ASSERT_NE(caller, nullptr);
    // The tag has to be settled before the static_cast below, which checks nothing at run time.
    ASSERT_EQ(caller->get_class_tag(), Index::kClassTag);
    const auto& adopted = static_cast<const Index&>(*caller);
    EXPECT_TRUE(adopted.same_entries(index));
    EXPECT_TRUE(IsOk(adopted.check_consistent(records.store)));
    EXPECT_EQ(adopted.lookup_user_record("ann"), 5u);
    EXPECT_EQ(adopted.lookup_object_record(7), 6u);
}

// One record of each indexed class is put, and the number that put returns is what the matching
// lookup must give. The keys differ by class: a name for users and activities, an id for objects,
// deleted objects and states, name and object id for private data, object id and version id for
// cached versions.
TEST(DatabaseIndex, RebuildIndexesEveryRecordClassByItsKey)
{
    RecordStore records;
    records.put_singletons();
    auto user = vc::test::make_user("ann");
    const std::uint32_t user_number = records.put(*user);
    vellumcrest_user_activity activity;
    activity.username = "ann";
    const std::uint32_t activity_number = records.put(activity);
    auto object = vc::test::make_object(7, 3, Bytes{1, 2, 3, 4});
    const std::uint32_t object_number = records.put(*object);
    vellumcrest_deleted_object deleted;
    deleted.set_object_id(8);
    const std::uint32_t deleted_number = records.put(deleted);
    vellumcrest_object_private_data private_data;
    // The private data and the cached version refer to object 7 and the user "ann", so the same id
    // and name stand as keys in several maps without getting in each other's way.
    private_data.set_username("ann");
    private_data.set_object_id(7);
    const std::uint32_t private_number = records.put(private_data);
    vellumcrest_cached_reconstructed_version version;
    version.object_id = 7;
    version.version_id = 2;
    const std::uint32_t version_number = records.put(version);
    vellumcrest_persistent_state state;
    state.set_state_id(9);
    const std::uint32_t state_number = records.put(state);

    Index index = rebuilt(records.store);
    EXPECT_EQ(index.lookup_user_record("ann"), user_number);
    EXPECT_EQ(index.lookup_user_activity_record("ann"), activity_number);
    EXPECT_EQ(index.lookup_object_record(7), object_number);
    EXPECT_EQ(index.objects().at(7).object_type, 3u);
    // The entry holds the timestamp, the null flag and the approximation. The unique id bytes 1,
    // 2, 3, 4 form one 32-bit word read from the low byte up, which gives 0x04030201.
    EXPECT_EQ(index.object_records().at(object_number),
              (Index::object_record_entry{107, false, 0x04030201u}));
    EXPECT_EQ(index.lookup_deleted_object_record(8), deleted_number);
    EXPECT_EQ(index.lookup_object_private_data_record("ann", 7), private_number);
    EXPECT_EQ(index.lookup_cached_reconstructed_version_record(7, 2), version_number);
    EXPECT_EQ(index.lookup_persistent_state_record(9), state_number);
    EXPECT_TRUE(IsOk(index.check_consistent(records.store)));
}

// Records that cannot make an index: the rebuild refuses with the reason
// (the database then fails its open instead of stopping the process).
TEST(DatabaseIndex, RebuildRefusesRecordsThatCannotMakeAnIndex)
{
    // A case fills a new store through add, and reason is the end of the refusal text after the
    // prefix that the loop puts in front.
    struct Case
    {
        const char* what;
        std::function<void(RecordStore&)> add;
        const char* reason;
    };
    const Case cases[] = {
        {"no record at all", [](RecordStore&) {}, "missing global values record"},
        {"two global values records",
         [](RecordStore& r) {
             // The singletons already include a global values record, so the second one is what
             // gets refused; the index has room for one number.
             r.put_singletons();
             vellumcrest_global_values second;
             r.put(second);
         },
         "unexpected global values record"},
        {"two share groups records",
         [](RecordStore& r) {
             r.put_singletons();
             vellumcrest_share_groups second;
             r.put(second);
         },
         "unexpected share groups record"},
        {"a record of class tag 3",
         [](RecordStore& r) {
             // A user key signature is a stored class the index has no map for, so the rebuild
             // refuses it and does not pass over it.
             r.put_singletons();
             vellumcrest_user_key_signature signature;
             r.put(signature);
         },
         "invalid object type"},
        {"no office data",
         [](RecordStore& r) {
             // The other two singletons are put so that the refusal can be about the office data.
             // With no record at all, the first case shows that the global values are reported
             // first.
             vellumcrest_global_values global_values;
             r.put(global_values);
             vellumcrest_share_groups share_groups;
             r.put(share_groups);
         },
         "missing office data record"},
        {"no share groups",
         [](RecordStore& r) {
             // Global values and office data are there, so both earlier checks pass and the share
             // groups are the one singleton left to report.
             vellumcrest_global_values global_values;
             r.put(global_values);
             vellumcrest_office_data office_data;
             r.put(office_data);
         },
         "missing share groups record"},
        {"two users of one name",
         [](RecordStore& r) {
             // The store tells records apart by number and takes both users; the clash shows when
             // the rebuild keys them by name.
             r.put_singletons();
             r.put(*vc::test::make_user("ann"));
             r.put(*vc::test::make_user("ann"));
         },
         "two user records of one name"},
        {"two objects of one id",
         [](RecordStore& r) {
             r.put_singletons();
             r.put(*vc::test::make_object(7, 1, {}));
             r.put(*vc::test::make_object(7, 1, {}));
         },
         "two object records of one id"},
    };
    for (const Case& c : cases) {
        // Store and index are new for each case, so no case sees the records or the entries of the
        // one before.
        RecordStore records;
        c.add(records);
        Index index;
        index.set_database_type(1);
        EXPECT_TRUE(IsRefused(index.build_indexes(records.store),
                              std::string("vellumcrest_database::index::build_indexes: ") + c.reason))
            << c.what;
        // A refusal must not leave half an index behind. In the case without share groups the
        // rebuild did come across a global values record, and still its number reads as none
        // afterwards.
        EXPECT_EQ(index.global_values_record(), kNone) << c.what;
    }
}

// The record is written straight to the datastore, inside a transaction of its own, because its
// five bytes are no saved object. That makes the rebuild fail while reading a record, before there
// is a key to index.
TEST(DatabaseIndex, RebuildRefusesARecordThatDoesNotRead)
{
    RecordStore records;
    records.put_singletons();
    records.store.begin_transaction();
    std::uint32_t number = kNone;
    records.store.write_record(&number, 5, "junk!");
    records.store.commit_transaction(nullptr);
    Index index;
    index.set_database_type(1);
    EXPECT_TRUE(IsRefused(index.build_indexes(records.store)));
}

// The approximation is the XOR of the unique id's 32-bit words, so different ids can share one.
// The walk therefore yields candidates, and the caller has to compare the whole id.
TEST(DatabaseIndex, UniqueIdWalkFindsEveryEqualApproximationAndOnlyTheEqualIdMatches)
{
    RecordStore records;
    records.put_singletons();
    // Both XOR to 0x00000003 but differ.
    const Bytes first{1, 0, 0, 0, 2, 0, 0, 0};
    // Swapping the two words changes the id but not the XOR: 1 ^ 2 and 2 ^ 1 are both 3.
    const Bytes second{2, 0, 0, 0, 1, 0, 0, 0};
    auto a = vc::test::make_object(10, 1, first);
    auto b = vc::test::make_object(11, 1, second);
    const std::uint32_t a_number = records.put(*a);
    const std::uint32_t b_number = records.put(*b);
    Index index = rebuilt(records.store);

    std::vector<std::uint32_t> walked;
    // The position carries the walk from call to call, and number is filled in for each hit. The
    // false result ends the loop, so number is not used after it.
    auto position = index.lookup_first_object_by_unique_id(3);
    for (std::uint32_t number = 0; index.get_next_object_record_by_unique_id(position, number);)
        walked.push_back(number);
    // The order among equal approximations is not part of what is tested, so the numbers are
    // sorted before the comparison.
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, (std::vector<std::uint32_t>{a_number, b_number}));

    vellumcrest_record_cache<vellumcrest_object> objects;
    // The result is the object id, 11 or 10, and not the record number. Each lookup meets both
    // objects under approximation 3, so a search that took the first hit would fail one of these
    // two lines.
    EXPECT_EQ(find_object_by_unique_id(index, b->unique_id(), objects, records.store), 11u);
    EXPECT_EQ(find_object_by_unique_id(index, a->unique_id(), objects, records.store), 10u);
    vellumcrest_object other;
    // One word of 3 has the approximation 3 as well, so the walk offers both stored objects, and
    // the comparison of the whole ids has to turn them down. 0 stands for no match.
    vc::test::set_unique_id(other, Bytes{3, 0, 0, 0});
    EXPECT_EQ(find_object_by_unique_id(index, other.unique_id(), objects, records.store), 0u);
    // A null unique id matches nothing.
    vc::test::set_unique_id(other, {}, true);
    EXPECT_EQ(find_object_by_unique_id(index, other.unique_id(), objects, records.store), 0u);
}

// Object 7 stays under record 5 throughout; updating an entry under its own record number is
// allowed, and the changes are in timestamp and unique id.
TEST(DatabaseIndex, NullUniqueIdIsNotIndexedUntilTheObjectGetsOne)
{
    Index index;
    index.update_object_index(7, 100, 1, true, 0, 5);
    EXPECT_TRUE(index.approximations().empty());
    EXPECT_TRUE(index.object_records().at(5).unique_id_null);

    index.update_object_index(7, 101, 1, false, 0xABCD, 5);
    EXPECT_EQ(index.approximations(), (Index::approximation_map{{0xABCD, 5}}));
    // The new approximation must take the old one's place. The map allows several entries per
    // record, so without removing 0xABCD first it would hold both, and a walk for 0xABCD would
    // still lead to record 5.
    index.update_object_index(7, 102, 1, false, 0x1234, 5);
    EXPECT_EQ(index.approximations(), (Index::approximation_map{{0x1234, 5}}));

    // Removal by object id has to clear three maps: the objects, the object records and the
    // approximations.
    index.remove_object_index(7);
    EXPECT_TRUE(index.approximations().empty());
    EXPECT_TRUE(index.object_records().empty());
    EXPECT_EQ(index.lookup_object_record(7), kNone);
    index.remove_object_index(7); // not indexed: nothing happens
}

// Entries are added out of order, and the objects 6 and 8 lie on either side of 7, so a lookup
// that ran past the ends of its object's range would bring in the records 50 or 40.
TEST(DatabaseIndex, CachedVersionsOtherThanTheKeptOneComeInVersionOrder)
{
    Index index;
    index.update_cached_reconstructed_version_index(7, 7, 30);
    index.update_cached_reconstructed_version_index(7, 3, 10);
    index.update_cached_reconstructed_version_index(7, 5, 20);
    index.update_cached_reconstructed_version_index(8, 1, 40);
    index.update_cached_reconstructed_version_index(6, 4, 50);
    std::vector<std::uint32_t> versions;
    std::vector<std::uint32_t> numbers;
    // The second argument is the version to keep, here 5, which is left out of the result. The two
    // arrays run in parallel: version 3 belongs to record 10 and version 7 to record 30.
    index.lookup_cached_reconstructed_version_records(7, 5, versions, numbers);
    EXPECT_EQ(versions, (std::vector<std::uint32_t>{3, 7}));
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{10, 30}));
}

// Lookups do not fold case, so "ANN" finds neither of the two names that differ from it in case
// alone.
TEST(DatabaseIndex, UserNamesDifferingInCaseAreTwoUsersInByteOrder)
{
    Index index;
    index.update_user_index("ann", 0, 6);
    index.update_user_index("Ann", 0, 5);
    index.update_user_index("\xC3\xA4nn", 0, 7); // above every ASCII byte
    EXPECT_EQ(index.lookup_user_record("ann"), 6u);
    EXPECT_EQ(index.lookup_user_record("Ann"), 5u);
    EXPECT_EQ(index.lookup_user_record("ANN"), kNone);
    std::vector<std::string> names;
    index.get_usernames(names);
    // std::string compares its characters as unsigned bytes, even where char is signed: 'A' is
    // 0x41, 'a' is 0x61, and 0xC3 comes after both.
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "ann", "\xC3\xA4nn"}));
}

// The ids were added as 9, 4, 5, and those of type 2 come back in ascending order without the 4,
// which has type 1.
TEST(DatabaseIndex, ObjectIdsByTypeAndPrivateDataPerUser)
{
    Index index;
    index.update_object_index(9, 0, 2, true, 0, 10);
    index.update_object_index(4, 0, 1, true, 0, 11);
    index.update_object_index(5, 0, 2, true, 0, 12);
    std::vector<std::uint64_t> ids;
    index.get_object_ids_by_type(2, ids);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{5, 9}));

    index.update_object_private_data_index("ann", 9, 0, 20);
    EXPECT_EQ(index.lookup_object_private_data_record("ann", 9), 20u);
    EXPECT_EQ(index.lookup_object_private_data_record("bob", 9), kNone);
    index.remove_object_private_data_index("ann", 9);
    EXPECT_EQ(index.lookup_object_private_data_record("ann", 9), kNone);
    // Removing a user's last private data entry leaves the user in the outer map with nothing
    // under the name. Code that goes through private_data() has to expect such empty users.
    EXPECT_EQ(index.private_data().count("ann"), 1u);
}

TEST(DatabaseIndex, ReadingTakesANegativeCountAsZeroAndKeepsTheLastOfRepeatedKeys)
{
    auto index = read_index(RawFields(Index::kClassTag, [](vellumcrest_serializer& s) {
        for (std::uint32_t field : {1u, 2u, 3u, 4u})
            s.write_varint32(field);
        // As a signed 32-bit count this is -1. The reader must take no entries for it, so the next
        // value, the 2, is already the count of users.
        s.write_varint32(0xFFFFFFFFu); // persistent states: -1 entries
        s.write_varint32(2);           // users: "ann" twice
        std::string name = "ann";
        s.bufferize(name);
        s.write_varint32(5);
        s.bufferize(name);
        s.write_varint32(6);
        for (int map = 0; map < 3; ++map) // users by timestamp, user timestamps, activities
            s.write_varint32(0);
        s.write_varint32(0); // objects
        // Unlike the users, equal approximations are not repeated keys that replace one another:
        // all three entries must survive the read.
        s.write_varint32(3); // approximations: 7 -> 10, 7 -> 11, 9 -> 12
        for (std::uint32_t value : {7u, 10u, 7u, 11u, 9u, 12u})
            s.write_varint32(value);
        for (int map = 0; map < 4; ++map) // objects by timestamp .. cached versions
            s.write_varint32(0);
        // Nothing follows this count. Taken as unsigned it would ask for over two billion users
        // and the read would run out of bytes.
        s.write_varint32(0x80000000u); // users with private data: negative
    }));
    EXPECT_EQ(index->global_values_record(), 2u);
    EXPECT_TRUE(index->persistent_states().empty());
    // The second "ann" replaces the first, so record 6 stays and record 5 is gone.
    EXPECT_EQ(index->users(), (std::map<std::string, std::uint32_t>{{"ann", 6}}));
    // Equal approximations come back in reverse order.
    const std::vector<std::pair<const std::uint32_t, std::uint32_t>> approximations(
        index->approximations().begin(), index->approximations().end());
    // Compared as a sequence of pairs, so that the order is pinned too: 7 -> 10 was written before
    // 7 -> 11 and is read back after it.
    EXPECT_EQ(approximations,
              (std::vector<std::pair<const std::uint32_t, std::uint32_t>>{{7, 11}, {7, 10}, {9, 12}}));
    EXPECT_TRUE(index->private_data().empty());
}

// Office data and share groups are left unset, so the value for no record has to survive the round
// trip as well. The two objects share approximation 3, which takes equal keys through writing and
// reading.
TEST(DatabaseIndex, SavedAndReadIndexHoldsTheSameEntries)
{
    Index index;
    index.set_database_type(1);
    index.set_global_values_record(2);
    index.update_user_index("ann", 0, 3);
    index.update_user_activity_index("ann", 4);
    index.update_object_index(7, 100, 1, false, 3, 5);
    index.update_object_index(8, 101, 1, false, 3, 6);
    index.update_deleted_object_index(9, 7);
    index.update_cached_reconstructed_version_index(7, 2, 8);
    index.update_object_private_data_index("ann", 7, 0, 9);
    index.update_persistent_state_index(1, 10);
    ClearBuffer bytes;
    serialize_object_to_array(&index, bytes);
    std::unique_ptr<vellumcrest_serialized_object> read;
    serialize_object_from_array(bytes, &vellumcrest_engine_serializer::object_builder, Index::kClassTag,
                                read);
    const auto& copy = static_cast<const Index&>(*read);
    EXPECT_TRUE(copy.same_entries(index));
    Index other;
    // An empty index must differ, or a comparison that accepted everything would pass the line
    // above.
    EXPECT_FALSE(other.same_entries(index));
}

// A saved index comes from a file: whatever disagrees is found without
// stopping the process, so that the database rebuilds.
TEST(DatabaseIndex, ConsistencyCheckFindsASavedIndexThatDisagrees)
{
    // Gives an index that agrees with the three singletons, so that each case below departs from
    // it in one respect and its refusal can be put down to that.
    const auto base = [] {
        auto index = std::make_unique<Index>();
        index->set_database_type(1);
        index->set_global_values_record(2);
        index->set_office_data_record(3);
        index->set_share_groups_record(4);
        return index;
    };
    const std::set<std::uint32_t> singletons{2, 3, 4};
    struct Case
    {
        // change alters the good index, and present is the set of record numbers that the check is
        // told are stored.
        const char* what;
        std::function<void(Index&)> change;
        std::set<std::uint32_t> present;
    };
    const Case cases[] = {
        {"no database type", [](Index& i) { i = Index(); }, singletons},
        {"a missing singleton", [](Index& i) { i.set_share_groups_record(kNone); }, singletons},
        {"an entry naming a record that is not stored", [](Index& i) { i.update_user_index("ann", 0, 5); },
         singletons},
        {"a stored record nobody names", [](Index&) {}, {2, 3, 4, 5}},
        {"one record named as global values and as a user",
         [](Index& i) { i.update_user_index("ann", 0, 2); }, singletons},
        {"one record named as two objects",
         [](Index& i) {
             // Record 5 is in the present set and the null ids need no approximations, so what
             // remains to be found is that two objects name the same record.
             i.update_object_index(7, 0, 1, true, 0, 5);
             i.update_object_index(8, 0, 1, true, 0, 5);
         },
         {2, 3, 4, 5}},
    };
    auto good = base();
    // Without this line the cases could all be refused for a fault in the base itself.
    EXPECT_TRUE(IsOk(good->check_consistent(singletons)));
    for (const Case& c : cases) {
        auto index = base();
        c.change(*index);
        EXPECT_TRUE(IsRefused(index->check_consistent(c.present))) << c.what;
    }

    // An object record entry whose approximation entry is missing (only a
    // saved form can say that).
    auto broken = read_index(RawFields(Index::kClassTag, [](vellumcrest_serializer& s) {
        for (std::uint32_t field : {1u, 2u, 3u, 4u})
            s.write_varint32(field);
        // The five empty maps are the persistent states, the users, the users by timestamp, the
        // user timestamps and the user activities.
        for (int map = 0; map < 5; ++map)
            s.write_varint32(0);
        s.write_varint32(1); // objects: 7 -> type 1, record 5
        for (std::uint32_t value : {7u, 1u, 5u})
            s.write_varint32(value);
        // The object record below says it has approximation 3, yet none is listed. The update
        // methods change both maps together, so this state has to be written by hand.
        s.write_varint32(0); // no approximation
        s.write_varint32(0);
        s.write_varint32(1); // object records: 5 -> timestamp 0, not null, approximation 3
        s.write_varint32(5);
        s.write_varint64(0);
        bool null = false;
        s.bufferize(null);
        s.write_varint32(3);
        // The last three counts are the deleted objects, the cached versions and the users with
        // private data.
        for (int map = 0; map < 3; ++map)
            s.write_varint32(0);
    }));
    // Records 2 to 5 are each named and stored, so the comparison of numbers passes and the
    // message pins the check between the two maps.
    EXPECT_TRUE(IsRefused(broken->check_consistent({2, 3, 4, 5}),
                          "vellumcrest_database::index::check_consistent: approximation entries do not match "
                          "the object records"));
}

// Shows what the two checks divide between them: check_consistent compares record numbers, while
// check_record_kinds asks the store for the class of each named record.
TEST(DatabaseIndex, RecordKindsFindAnEntryNamingARecordOfAnotherClass)
{
    RecordStore records;
    records.put_singletons();
    const std::uint32_t user = records.put(*vc::test::make_user("ann"));
    const std::uint32_t object = records.put(*vc::test::make_object(7, 1, {}));
    Index good = rebuilt(records.store);
    EXPECT_TRUE(IsOk(good.check_record_kinds(records.store)));

    // The user and the object trade record numbers: every record is still
    // named once, but the entries name records of the wrong class.
    Index swapped;
    swapped.set_database_type(1);
    swapped.set_global_values_record(2);
    swapped.set_office_data_record(3);
    swapped.set_share_groups_record(4);
    swapped.update_user_index("ann", 0, object);
    swapped.update_object_index(7, 0, 1, true, 0, user);
    // The same set of numbers is named once each, so this check has nothing to find.
    EXPECT_TRUE(IsOk(swapped.check_consistent(records.store)));
    // The user entry now holds the object's record number, and class 2 is the class a user entry
    // calls for, hence the object's number in the message.
    EXPECT_TRUE(IsRefused(swapped.check_record_kinds(records.store),
                          "vellumcrest_database::index::check_record_kinds: record " +
                              std::to_string(object) + " is not of class 2"));

    // Record 3 is stored but holds the office data, so it is of the wrong class for global values.
    swapped.set_global_values_record(3);
    EXPECT_TRUE(IsRefused(swapped.check_record_kinds(records.store)));
    // A number outside the store gets its own message, and not the one about the class.
    swapped.set_global_values_record(99);
    EXPECT_TRUE(IsRefused(swapped.check_record_kinds(records.store),
                          "vellumcrest_database::index::check_record_kinds: record 99 is not stored"));
}

// In the first four cases the first update is good and the second gives the same key another
// record number. An entry cannot be moved that way, since the old record would drop out of the
// index unnoticed. The expected text names the method that stops.
TEST(DatabaseIndex, UpdatesThatBreakTheIndexAreFatal)
{
    static const vc::test::FatalCase cases[] = {
        {"a user name under another number",
         [] {
             Index index;
             index.update_user_index("ann", 0, 5);
             index.update_user_index("ann", 0, 6);
         },
         "vellumcrest_database::index::update_user_index"},
        {"an object id under another number",
         [] {
             Index index;
             index.update_object_index(7, 0, 1, true, 0, 5);
             index.update_object_index(7, 0, 1, true, 0, 6);
         },
         "vellumcrest_database::index::update_object_index"},
        {"a cached version under another number",
         [] {
             Index index;
             index.update_cached_reconstructed_version_index(7, 1, 5);
             index.update_cached_reconstructed_version_index(7, 1, 6);
         },
         "vellumcrest_database::index::update_cached_reconstructed_version_index"},
        {"private data under another number",
         [] {
             Index index;
             index.update_object_private_data_index("ann", 7, 0, 5);
             index.update_object_private_data_index("ann", 7, 0, 6);
         },
         "vellumcrest_database::index::update_object_private_data_index"},
        {"another database type",
         [] {
             // The type can be set once; another value later is fatal, as is asking for the type
             // before it was set.
             Index index;
             index.set_database_type(1);
             index.set_database_type(2);
         },
         "vellumcrest_database::index::set_database_type"},
        {"no database type", [] { (void)Index().get_database_type(); },
         "vellumcrest_database::index::get_database_type"},
        {"user names into a filled array",
         [] {
             // The array must come in empty, so that names left from an earlier call cannot be
             // mistaken for users of this index.
             std::vector<std::string> names{"x"};
             Index().get_usernames(names);
         },
         "vellumcrest_database::index::get_usernames"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
