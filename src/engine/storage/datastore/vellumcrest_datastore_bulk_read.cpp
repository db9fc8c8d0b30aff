// Reading many records at once. One read of the data file per record costs
// more than the record's bytes when the records are small and many (every
// document's object asked for by a list of thousands); read together with
// their neighbours, a block of them costs one.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"
#include "engine/storage/datastore/vellumcrest_datastore_io.h"

#include <algorithm>

namespace {

// Bytes of other records (or free space) between two wanted ones that are
// still read through rather than starting a new read.
constexpr std::uint64_t kBridgedGap = 4096;
// Each record's bytes follow its 4-byte length in the data file.
constexpr std::uint64_t kLengthBytes = 4;

} // namespace

void vellumcrest_datastore::read_records(const std::vector<std::uint32_t>& numbers,
                                         const record_visitor& each)
{
    constexpr const char* kFunction = "vellumcrest_datastore::read_records";
    if (!data_file_.is_open() || !index_)
        VC_FATAL(kFunction);
    struct wanted
    {
        std::uint64_t start; // of the record's bytes
        std::uint32_t size;
        std::uint32_t number;
    };
    std::vector<wanted> records;
    records.reserve(numbers.size());
    // Records the open transaction wrote are read from its log, one by one.
    std::vector<std::uint32_t> own;
    for (const std::uint32_t number : numbers) {
        const index::place where = index_->lookup_record_data(number);
        if (transaction_copies_.count(number) != 0)
            own.push_back(number);
        else
            records.push_back({where.offset + kLengthBytes, where.size, number});
    }
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    for (const std::uint32_t number : own) {
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        read_record(number, &data, &size);
        each(number, data, size);
    }
    std::sort(records.begin(), records.end(),
              [](const wanted& a, const wanted& b) { return a.start < b.start; });
    records.erase(std::unique(records.begin(), records.end(),
                              [](const wanted& a, const wanted& b) { return a.number == b.number; }),
                  records.end());

    large_read_buffer_.clear();
    large_read_buffer_.shrink_to_fit();
    std::size_t first = 0;
    while (first < records.size()) {
        // The block: the first record and every next one that still fits.
        const std::uint64_t start = records[first].start;
        std::uint64_t end = start + records[first].size;
        std::size_t last = first + 1;
        while (last < records.size() && records[last].start <= end + kBridgedGap &&
               records[last].start + records[last].size - start <= kReadBufferSize) {
            end = std::max<std::uint64_t>(end, records[last].start + records[last].size);
            ++last;
        }
        const auto length = static_cast<std::size_t>(end - start);
        std::vector<std::uint8_t>& buffer = length > kReadBufferSize ? large_read_buffer_ : read_buffer_;
        if (buffer.size() < length)
            buffer.resize(length);
        std::size_t got = 0;
        const int error = fs_.read_at(data_file_, start, buffer.data(), length, got);
        if (error != 0 || got != length)
            fatal(kFunction, vc::storage::read_failed(error != 0 ? error : vc::storage::kEndOfFile));
        for (std::size_t i = first; i < last; ++i)
            each(records[i].number, buffer.data() + (records[i].start - start), records[i].size);
        if (&buffer == &large_read_buffer_) {
            large_read_buffer_.clear();
            large_read_buffer_.shrink_to_fit();
        }
        first = last;
    }
}
