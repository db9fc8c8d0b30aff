/*
 * Checks the container helpers: an array that owns the objects its pointers refer to, a hash map
 * that grows by itself, searches in sorted data and the deep copy of owning vectors. Ownership is
 * observed through a live-instance counter, which tells elements the array destroyed from those it
 * merely let go. The map and search tests work with small inputs whose bucket counts, indexes and
 * insertion points can be worked out by hand.
 */
#include "engine/foundation/containers/vellumcrest_containers.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "serialization_test_classes.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts live instances so that tests can see what an array destroyed.
class Tracked
{
public:
    explicit Tracked(int id = 0) : id(id) { ++alive; }
    virtual ~Tracked() { --alive; }
    int id;
    static inline int alive = 0;
};

struct NamedRecord
{
    std::string name;
    std::string get_name() const { return name; }
};

// The searched element comes first and the key second; a negative result means the element sorts
// before the key. Comparing instead of subtracting avoids overflow for distant values.
int compare_ints(const void* element, const void* key)
{
    const int a = *static_cast<const int*>(element);
    const int b = *static_cast<const int*>(key);
    return a < b ? -1 : (a > b ? 1 : 0);
}

void log_to_stderr(const char* line)
{
    std::fprintf(stderr, "LOG[%s]\n", line);
}

} // namespace

TEST(CSmartArray, OwnsItsElements)
{
    // Counts are taken relative to this value, so instances left alive elsewhere do not disturb
    // the test.
    const int before = Tracked::alive;
    {
        CSmartArray<Tracked*> array;
        for (int i = 0; i < 5; ++i)
            array.Add(new Tracked(i));
        array.Add(nullptr);
        // The array holds six slots but only five objects, as the null slot has no instance behind
        // it.
        EXPECT_EQ(Tracked::alive - before, 5);

        array.DeleteAt(1, 2); // destroys ids 1 and 2, closes the gap
        EXPECT_EQ(Tracked::alive - before, 3);
        // Six slots less two leaves ids 0, 3, 4 and the null, so id 3 moves from index 3 to index
        // 1.
        ASSERT_EQ(array.GetSize(), 4);
        EXPECT_EQ(array[1]->id, 3);

        Tracked* kept = array[0];
        array.RemoveAt(0); // the caller takes it over
        // Still three: RemoveAt drops the slot without destroying the object, which is why the
        // test must delete it by hand.
        EXPECT_EQ(Tracked::alive - before, 3);
        delete kept;

        array.SetSize(1); // destroys what lies beyond
        // Ids 3 and 4 and the null remained; cutting to one slot destroys id 4 and keeps id 3.
        EXPECT_EQ(Tracked::alive - before, 1);
        array.SetSize(3); // new slots are null
        EXPECT_EQ(array[2], nullptr);
    } // the destructor destroys the rest
    EXPECT_EQ(Tracked::alive, before);

    std::vector<std::unique_ptr<Tracked>> taken;
    {
        CSmartArray<Tracked*> array;
        array.Add(new Tracked(7));
        // The unique_ptr takes over the object before RemoveAll forgets the pointer; otherwise
        // nothing would own it any more.
        taken.emplace_back(array[0]);
        array.RemoveAll(); // elements survive the array
    }
    EXPECT_EQ(Tracked::alive, before + 1);
    taken.clear();

    CSmartArray<Tracked*> array;
    array.Add(new Tracked(8));
    array.DeleteAll();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(Tracked::alive, before);
}

// The array has one element, so a range of two starting at 0 runs past the end and must stop the
// process. The log hook is set inside the child process, because the expected text is matched
// against its stderr.
TEST(CSmartArrayDeathTest, RangesBeyondTheSizeAreFatal)
{
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            CSmartArray<Tracked*> array;
            array.Add(new Tracked);
            array.DeleteAt(0, 2);
        },
        ::testing::ExitedWithCode(255), "Function: CSmartArray::DeleteAt");
}

TEST(CSmartArray, SerializesAsAnOwnedArray)
{
    CSmartArray<vc::test::Counter*> array;
    array.Add(new vc::test::Counter(4));
    array.Add(nullptr);
    vellumcrest_serialization_buffer buffer;
    {
        vellumcrest_serializer writer(&buffer);
        vc::test::EmptyObject placeholder;
        writer.serialize(&placeholder);
        writer.bufferize(array);
    }
    // The read position must stand at the first byte of the array before the reader starts, since
    // the writer put the placeholder object in front of it.
    buffer.advance_position(7); // past the placeholder envelope
    vellumcrest_serializer reader(&buffer);
    CSmartArray<vc::test::Counter*> read;
    reader.bufferize(read);
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read[0]->value, 4u);
    EXPECT_EQ(read[1], nullptr);
}

TEST(CRehashMap, RegrowsPastFourElementsPerBucket)
{
    CRehashMap<std::uint32_t, std::uint32_t, int, int> map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    int missing = 0;
    EXPECT_FALSE(map.Lookup(5, missing)); // no table yet
    // Fills the table exactly to its limit: 68 elements in 17 buckets is four per bucket, and only
    // the 69th insertion makes it grow.
    for (std::uint32_t key = 0; key < 68; ++key)
        map.SetAt(key * 16, static_cast<int>(key));
    EXPECT_EQ(map.GetHashTableSize(), 17u); // 68 is not above 4 x 17
    map.SetAt(68 * 16, 68);
    EXPECT_EQ(map.GetHashTableSize(), 139u); // the next prime above 138
    EXPECT_EQ(map.GetCount(), 69);
    // Growing moves the elements to other buckets, so each key is looked up again to show that
    // none was lost or mixed up.
    for (std::uint32_t key = 0; key < 69; ++key) {
        int value = -1;
        ASSERT_TRUE(map.Lookup(key * 16, value));
        EXPECT_EQ(value, static_cast<int>(key));
    }
    map.SetAt(16, 100); // replacing keeps the count
    EXPECT_EQ(map.GetCount(), 69);
    EXPECT_TRUE(map.RemoveKey(16));
    EXPECT_FALSE(map.RemoveKey(16));
    EXPECT_EQ(map.GetCount(), 68);

    // operator[] inserts but leaves the table alone.
    CRehashMap<std::string, const std::string&, int, int> names;
    for (int i = 0; i < 100; ++i)
        names["user" + std::to_string(i)] = i;
    // A hundred elements are well above the limit of 68 at which SetAt would grow the table, yet
    // the bucket count stays at 17.
    EXPECT_EQ(names.GetHashTableSize(), 17u);
    EXPECT_EQ(names.GetCount(), 100);
    int sum = 0;
    names.ForEach([&](const std::string&, int value) { sum += value; });
    // The values 0 to 99 add up to 99 x 100 / 2 = 4950, so a skipped or repeated element would
    // show.
    EXPECT_EQ(sum, 4950);
}

TEST(CRehashMap, NextPrime)
{
    struct Case
    {
        std::uint32_t n, prime;
    };
    // The result is strictly above n, as 2 gives 3. The inputs 8, 24 and 120 are followed by the
    // squares 9, 25 and 121, which a divisor test that stops one short of the root would take for
    // primes.
    for (const Case c : {Case{34, 37}, Case{8, 11}, Case{138, 139}, Case{0, 2}, Case{1, 2}, Case{2, 3},
                         Case{24, 29}, Case{120, 127}})
        EXPECT_EQ(CRehashMap<int>::NextPrime(c.n), c.prime) << c.n;
}

TEST(SortedSearch, FindsTheFirstMatchOrWhereTheKeyBelongs)
{
    const int values[] = {1, 3, 3, 5};
    struct Case
    {
        int key, index, insertion;
    };
    // Exactly one of the two results is meaningful: a hit returns the index and sets the insertion
    // point to -1, a miss does the reverse. Key 4 belongs at 3, before the 5, and key 6 at 4, one
    // past the end.
    const Case cases[] = {{3, 1, -1}, {4, -1, 3}, {0, -1, 0}, {6, -1, 4}, {1, 0, -1}, {5, 3, -1}, {2, -1, 1}};
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a search that leaves it unwritten fails on hits as
        // well as misses.
        int insertion = 99;
        EXPECT_EQ(SortedArraySearch(4, &c.key, sizeof(int), values, compare_ints, &insertion), c.index)
            << c.key;
        EXPECT_EQ(insertion, c.insertion) << c.key;
    }
    int insertion = 99;
    EXPECT_EQ(SortedArraySearch(0, &values[0], sizeof(int), values, compare_ints, &insertion), -1);
    EXPECT_EQ(insertion, 0);

    // Runs of equal elements: always the lowest index.
    const std::vector<int> run(37, 7);
    EXPECT_EQ(SortedArraySearch(37, &run[0], sizeof(int), run.data(), compare_ints, &insertion), 0);
}

TEST(SortedSearch, NamesCompareByteWiseAndCaseSensitive)
{
    std::vector<std::unique_ptr<NamedRecord>> records;
    // The last name begins with byte 0xC3. Compared as a signed char it would be negative and sort
    // first; the order here needs unsigned bytes.
    for (const char* name : {"Bob", "alice", "bob", "\xC3\xA9mile"}) // sorted byte-wise
        records.push_back(std::make_unique<NamedRecord>(NamedRecord{name}));
    int insertion = 99;
    EXPECT_EQ(vellumcrest_find_sorted_name(records, "bob", &insertion), 2);
    EXPECT_EQ(vellumcrest_find_sorted_name(records, "Bob", &insertion), 0);
    EXPECT_EQ(vellumcrest_find_sorted_name(records, "BOB", &insertion), -1);
    // "BOB" and "Bob" first differ at the second letter, where 'O' (0x4F) is below 'o' (0x6F), so
    // the insertion point is 0.
    EXPECT_EQ(insertion, 0); // upper case sorts before lower case
    EXPECT_EQ(vellumcrest_find_sorted_name(records, "carol", &insertion), -1);
    EXPECT_EQ(insertion, 3); // below the multibyte name
    EXPECT_EQ(vellumcrest_find_sorted_name(records, "\xC3\xA9mile", &insertion), 3);
}

TEST(CloneOwned, CopiesEveryElementAndKeepsNullsInPlace)
{
    std::vector<std::unique_ptr<std::string>> source;
    source.push_back(std::make_unique<std::string>("first"));
    source.push_back(nullptr);
    source.push_back(std::make_unique<std::string>("third"));

    const auto copy = vc::clone_owned(source);
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(*copy[0], "first");
    EXPECT_EQ(copy[1], nullptr);
    EXPECT_EQ(*copy[2], "third");
    // Owned anew: changing the source leaves the copy as it was.
    EXPECT_NE(copy[0].get(), source[0].get());
    *source[0] = "changed";
    EXPECT_EQ(*copy[0], "first");
    EXPECT_TRUE(vc::clone_owned(std::vector<std::unique_ptr<int>>()).empty());
}
