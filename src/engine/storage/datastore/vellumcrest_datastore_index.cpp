// The datastore's index in memory: record places and the three views of the
// free blocks (by start, by end, by size).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

namespace {
// Keeps the places of live records by number and of free blocks in three maps, so a free block can
// be found by its start, by its end or by its size. Adding and removing a free block updates all
// three maps and the byte total together, and a disagreement between them is fatal. Offsets point
// at a block's 4-byte word, while sizes count the payload alone. is_sound checks the same rules
// over a whole index but reports a refusal instead, so that a bad saved index can be rebuilt.
constexpr std::uint64_t kMax64 = ~std::uint64_t{0};
}

vellumcrest_datastore::index::index() = default;
vellumcrest_datastore::index::~index() = default;

// The counter holds the last number handed out, so it is raised before use. Running out is fatal
// rather than wrapping round to numbers that may still be in use.
std::uint32_t vellumcrest_datastore::index::get_next_record_number()
{
    if (counter_ >= 0xFFFFFFFEu)
        VC_FATAL("vellumcrest_datastore::index::get_next_record_number");
    ++counter_;
    // The value that means "no record" is never handed out.
    if (counter_ == vellumcrest_datastore::kNoRecord)
        ++counter_;
    return counter_;
}

std::uint32_t vellumcrest_datastore::index::get_record_number_iterator() const
{
    return records_.empty() ? vellumcrest_datastore::kIteratorEnd : records_.begin()->first;
}

// Returns the current number and moves the iterator to the next higher one: with records 2, 5 and
// 9, an iterator of 5 returns 5 and becomes 9. The iterator is a plain number, not a map position,
// so removing that record between calls does not invalidate it.
std::uint32_t vellumcrest_datastore::index::get_next_record_number(std::uint32_t& iterator) const
{
    const std::uint32_t number = iterator;
    const auto next = records_.upper_bound(number);
    iterator = next == records_.end() ? vellumcrest_datastore::kIteratorEnd : next->first;
    return number;
}

void vellumcrest_datastore::index::add_record_data(std::uint32_t number, std::uint64_t offset,
                                                   std::uint32_t size)
{
    // Subtracting from the maximum tests for overflow without performing the addition that could
    // wrap.
    if (records_.count(number) != 0 || record_bytes_ > kMax64 - size)
        VC_FATAL("vellumcrest_datastore::index::add_record_data");
    records_.emplace(number, place{offset, size});
    record_bytes_ += size;
}

vellumcrest_datastore::index::place
vellumcrest_datastore::index::lookup_record_data(std::uint32_t number) const
{
    const auto found = records_.find(number);
    if (found == records_.end())
        VC_FATAL("vellumcrest_datastore::index::lookup_record_data");
    return found->second;
}

// Forgets the place and lowers the total, but does not list the block as free; until that is done
// through add_freespace_data, the blocks no longer tile the file.
void vellumcrest_datastore::index::remove_record_data(std::uint32_t number)
{
    const auto found = records_.find(number);
    if (found == records_.end() || record_bytes_ < found->second.size)
        VC_FATAL("vellumcrest_datastore::index::remove_record_data");
    record_bytes_ -= found->second.size;
    records_.erase(found);
}

// Registers one block as given and does not merge it with free neighbours. A block at offset 100
// with size 20 ends at 124, which is where the next block's word begins.
void vellumcrest_datastore::index::add_freespace_data(std::uint64_t offset, std::uint32_t size)
{
    constexpr const char* kFunction = "vellumcrest_datastore::index::add_freespace_data";
    if (free_by_start_.count(offset) != 0 || offset > kMax64 - 4 - size || free_bytes_ > kMax64 - size)
        VC_FATAL(kFunction);
    const std::uint64_t end = offset + 4 + size;
    free_by_start_.emplace(offset, size);
    // Two free blocks with the same end would overwrite each other here, leaving this view one
    // entry short; the size comparison below then stops the program.
    free_by_end_.insert_or_assign(end, offset);
    // Before the existing entries of equal size: the newest comes first.
    free_by_size_.emplace_hint(free_by_size_.lower_bound(size), size, offset);
    if (free_by_start_.size() != free_by_end_.size() || free_by_start_.size() != free_by_size_.size())
        VC_FATAL(kFunction);
    free_bytes_ += size;
}

std::optional<std::uint32_t> vellumcrest_datastore::index::lookup_freespace_data(std::uint64_t offset) const
{
    const auto found = free_by_start_.find(offset);
    if (found == free_by_start_.end())
        return std::nullopt;
    return found->second;
}

// Finds the free block directly before a given offset: asking for 124 finds the block at 100 with
// size 20. The end view yields the start, and the start view yields the size.
std::optional<vellumcrest_datastore::index::free_block>
vellumcrest_datastore::index::get_end_adjacent_freespace_data(std::uint64_t offset) const
{
    const auto by_end = free_by_end_.find(offset);
    if (by_end == free_by_end_.end())
        return std::nullopt;
    const auto by_start = free_by_start_.find(by_end->second);
    if (by_start == free_by_start_.end())
        VC_FATAL("vellumcrest_datastore::index::get_end_adjacent_freespace_data");
    return free_block{by_start->first, by_start->second};
}

// Picks the smallest block that is large enough: from sizes 16, 40 and 100, a request for 20 gets
// 40, and 101 gets nothing. The block stays listed until remove_freespace_data is called.
std::optional<vellumcrest_datastore::index::free_block>
vellumcrest_datastore::index::get_best_fit_freespace_data(std::uint32_t size) const
{
    const auto found = free_by_size_.lower_bound(size);
    if (found == free_by_size_.end())
        return std::nullopt;
    return free_block{found->second, found->first};
}

// Offset and size must both match the stored entry exactly; a part of a free block cannot be
// removed this way.
void vellumcrest_datastore::index::remove_freespace_data(std::uint64_t offset, std::uint32_t size)
{
    constexpr const char* kFunction = "vellumcrest_datastore::index::remove_freespace_data";
    const auto by_start = free_by_start_.find(offset);
    if (by_start == free_by_start_.end() || by_start->second != size)
        VC_FATAL(kFunction);
    const auto by_end = free_by_end_.find(offset + 4 + size);
    if (by_end == free_by_end_.end() || by_end->second != offset)
        VC_FATAL(kFunction);
    free_by_start_.erase(by_start);
    free_by_end_.erase(by_end);
    // Blocks of equal size share a key, so the run is walked until the offset matches. The walk is
    // linear in the number of free blocks of that size.
    auto by_size = free_by_size_.lower_bound(size);
    while (by_size != free_by_size_.end() && by_size->first == size && by_size->second != offset)
        ++by_size;
    if (by_size == free_by_size_.end() || by_size->first != size)
        VC_FATAL(kFunction);
    free_by_size_.erase(by_size);
    if (free_by_start_.size() != free_by_end_.size() || free_by_start_.size() != free_by_size_.size() ||
        free_bytes_ < size)
        VC_FATAL(kFunction);
    free_bytes_ -= size;
}

std::uint32_t vellumcrest_datastore::index::get_freespace_count() const
{
    if (free_by_start_.size() != free_by_end_.size() || free_by_start_.size() != free_by_size_.size())
        VC_FATAL("vellumcrest_datastore::index::get_freespace_count");
    return static_cast<std::uint32_t>(free_by_start_.size());
}

vc::Status vellumcrest_datastore::index::is_sound(std::uint64_t file_size) const
{
    if (end_of_data_ != file_size)
        return vc::Status::refused("unexpected index file size");
    if (free_by_start_.size() != free_by_end_.size() || free_by_start_.size() != free_by_size_.size())
        return vc::Status::refused("free block views differ");
    // Every block, live or free, must tile the file from 0 to its end.
    std::map<std::uint64_t, std::uint64_t> blocks; // offset -> end
    std::uint64_t record_total = 0;
    std::uint32_t highest = 0;
    for (const auto& [number, where] : records_) {
        if (number < 2 || number == vellumcrest_datastore::kNoRecord || number >= 0xFFFFFFFFu ||
            where.size > vellumcrest_datastore::kMaxRecordSize || where.offset > file_size ||
            !blocks.emplace(where.offset, where.offset + 4 + where.size).second)
            return vc::Status::refused("invalid record entry");
        record_total += where.size;
        highest = number > highest ? number : highest;
    }
    std::uint64_t free_total = 0;
    for (const auto& [offset, size] : free_by_start_) {
        const std::uint64_t end = offset + 4 + size;
        const auto by_end = free_by_end_.find(end);
        bool in_size_view = false;
        // The three views have equal counts, so finding each start entry in the other two also
        // proves that those hold no extra entries.
        for (auto s = free_by_size_.lower_bound(size); s != free_by_size_.end() && s->first == size; ++s)
            in_size_view = in_size_view || s->second == offset;
        if ((size & vellumcrest_datastore::kFreeBit) != 0 || offset > file_size ||
            by_end == free_by_end_.end() || by_end->second != offset || !in_size_view ||
            !blocks.emplace(offset, end).second)
            return vc::Status::refused("invalid free block entry");
        free_total += size;
    }
    // Each block must start where the previous one ended. Blocks 0 to 24 and 24 to 60 tile a file
    // of 60 bytes; a second block starting at 28 leaves a gap, and one at 20 overlaps. An empty
    // file with no blocks passes.
    std::uint64_t position = 0;
    for (const auto& [offset, end] : blocks) {
        if (offset != position)
            return vc::Status::refused("blocks do not tile the data file");
        position = end;
    }
    if (position != file_size)
        return vc::Status::refused("blocks do not tile the data file");
    if (record_total != record_bytes_ || free_total != free_bytes_)
        return vc::Status::refused("totals do not match");
    // A counter below the highest number in use would later hand out a number that already belongs
    // to a record.
    if (counter_ < highest || counter_ >= 0xFFFFFFFEu || counter_ < 1)
        return vc::Status::refused("invalid record-number counter");
    return vc::Status::ok();
}
