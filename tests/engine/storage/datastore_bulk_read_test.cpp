// Many records read together: every listed record seen once with its own
// bytes, whatever the order asked, the gaps between them (deleted records,
// records not asked for) and their sizes (larger than a read block too),
// with far fewer reads of the data file than records.
#include "datastore_test_support.h"

#include "support/fault_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace datastore_bulk_read_test {
namespace {

std::map<std::uint32_t, std::string> read_together(vellumcrest_datastore& store,
                                                   const std::vector<std::uint32_t>& numbers)
{
    std::map<std::uint32_t, std::string> seen;
    store.read_records(numbers, [&](std::uint32_t number, const std::uint8_t* data, std::uint32_t size) {
        EXPECT_TRUE(seen.emplace(number, std::string(reinterpret_cast<const char*>(data), size)).second)
            << "record " << number << " seen twice";
    });
    return seen;
}

TEST(DatastoreBulkRead, EveryListedRecordOnceWithItsBytesInFewReads)
{
    vc::test::StoreFolder folder;
    vc::test::FaultFileSystem fs(folder.path());
    vellumcrest_datastore store{fs};
    ASSERT_TRUE(store.create(folder.data_path()));

    // Small records side by side, a hole where one was deleted, records
    // larger than a read block, and a small one after them.
    std::map<std::uint32_t, std::string> written;
    std::vector<std::uint32_t> deleted;
    store.begin_transaction();
    for (int i = 0; i < 600; ++i) {
        const std::string bytes(static_cast<std::size_t>(1 + i % 300), static_cast<char>('a' + i % 26));
        written[vc::test::write(store, bytes)] = bytes;
    }
    for (const std::size_t size :
         {vellumcrest_datastore::kReadBufferSize - 2, vellumcrest_datastore::kReadBufferSize,
          3 * vellumcrest_datastore::kReadBufferSize}) {
        const std::string bytes(size, 'L');
        written[vc::test::write(store, bytes)] = bytes;
    }
    written[vc::test::write(store, "last")] = "last";
    store.commit_transaction(nullptr);
    store.begin_transaction();
    for (std::uint32_t number = 10; number < 20; ++number) {
        store.delete_record(number);
        written.erase(number);
    }
    store.commit_transaction(nullptr);

    // Asked in reverse, every other small one left out, one listed twice.
    std::map<std::uint32_t, std::string> wanted;
    std::vector<std::uint32_t> numbers;
    int i = 0;
    for (const auto& [number, bytes] : written)
        if (i++ % 2 == 0 || bytes.size() > 300 || bytes == "last") {
            wanted[number] = bytes;
            numbers.push_back(number);
        }
    std::reverse(numbers.begin(), numbers.end());
    numbers.push_back(numbers.front());

    fs.reset_counts();
    EXPECT_EQ(read_together(store, numbers), wanted);
    EXPECT_LT(fs.count(vc::test::kOpRead), 12u) << "for " << wanted.size() << " records";

    EXPECT_TRUE(read_together(store, {}).empty());
}

} // namespace
} // namespace datastore_bulk_read_test
