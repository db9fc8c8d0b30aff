// The table of live secret blocks against a std::map kept beside it: after
// every step both list the same blocks with the same sizes.
#include "platform/zelt/zelt_block_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

using vc::platform::zelt::BlockTable;

namespace {

// Addresses only: the table never reads through them.
const std::uint8_t* address(std::uintptr_t value)
{
    return reinterpret_cast<const std::uint8_t*>(value);
}

void expect_same(const BlockTable& table, const std::map<const std::uint8_t*, std::size_t>& expected,
                 const std::string& step)
{
    ASSERT_EQ(table.size(), expected.size()) << step;
    for (const auto& [block, size] : expected)
        ASSERT_EQ(table.find(block), size) << step;
    std::map<const std::uint8_t*, std::size_t> visited;
    table.for_each([&](const std::uint8_t* block, std::size_t size) { visited[block] = size; });
    ASSERT_EQ(visited, expected) << step;
}

struct Step
{
    bool insert;
    std::uintptr_t block;
    std::size_t size;
};

} // namespace

TEST(ZeltBlockTable, ListsExactlyTheLiveBlocks)
{
    // Blocks 16 bytes apart, as an allocator hands them out, across several
    // growths; erased in the order made, in reverse, every other, and a
    // random mix that makes long probe runs and shifts entries back across
    // the end of the table.
    const auto made = [](std::size_t n, bool reverse_erase, std::size_t erase_every) {
        std::vector<Step> steps;
        for (std::size_t i = 0; i < n; ++i)
            steps.push_back({true, 0x10000 + 16 * i, i + 1});
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = reverse_erase ? n - 1 - k : k;
            if (i % erase_every == 0)
                steps.push_back({false, 0x10000 + 16 * i, 0});
        }
        return steps;
    };
    const auto random = [] {
        std::mt19937 generator(7);
        std::vector<Step> steps;
        for (int i = 0; i < 4000; ++i) {
            // 200 addresses for some 100 live blocks: many collisions and removals.
            const std::uintptr_t block = 0x10000 + 16 * (generator() % 200);
            steps.push_back({generator() % 2 == 0, block, generator() % 100 + 1});
        }
        return steps;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"erased in the order made", made(300, false, 1)},
        {"erased in reverse", made(300, true, 1)},
        {"every other erased", made(300, false, 2)},
        {"a block listed again takes the new size",
         {{true, 0x40, 8}, {true, 0x40, 24}, {false, 0x50, 0}, {false, 0x40, 0}, {false, 0x40, 0}}},
        {"random mix", random()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockTable table;
        std::map<const std::uint8_t*, std::size_t> expected;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            if (step.insert) {
                table.insert(address(step.block), step.size);
                expected[address(step.block)] = step.size;
            } else {
                table.erase(address(step.block));
                expected.erase(address(step.block));
            }
            ASSERT_EQ(table.find(address(step.block)), step.insert ? step.size : 0) << "step " << i;
            // The whole table now and then: a shift gone wrong loses or moves
            // another block than the one stepped on.
            if (i % 8 == 0 || i + 1 == c.steps.size())
                expect_same(table, expected, "step " + std::to_string(i));
            if (HasFatalFailure())
                return;
        }
    }
}
