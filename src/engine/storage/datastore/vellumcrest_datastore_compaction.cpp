// Compaction: the live blocks of the data file are copied in order into
// ".dat_compact", which is flushed, read back and checked whole, and then
// renamed over the data file (followed by a flush of the folder). A power
// loss at any point leaves either the old or the new data file, whole.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"
#include "engine/storage/datastore/vellumcrest_datastore_files.h"
#include "engine/storage/datastore/vellumcrest_datastore_io.h"

#include <cinttypes>
#include <cstdio>
#include <zlib.h>

using vc::platform::Access;
using vc::platform::Disposition;
using vc::platform::OpenOptions;
using vc::storage::failed;

namespace {

// Compaction rewrites the data file without its free blocks. compaction_due weighs the index's
// free totals against thresholds and live totals; compact then streams live blocks through a
// memory buffer into a new file while keeping a running checksum. The copy is flushed, scanned
// back by build_index, compared with the current index, and handed to install_compacted, which
// renames it and takes over its handle. The in-memory index is replaced last, so it changes only
// once the new file is in place.
constexpr std::size_t kCopyBufferSize = 4 << 20;

std::string size_text(std::uint64_t bytes)
{
    char text[64];
    if (bytes >= 1024)
        std::snprintf(text, sizeof text, "%" PRIu64 " KB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%d bytes", static_cast<int>(bytes));
    return text;
}

} // namespace

// Bytes and block counts are tested separately, and either can trigger compaction. Each must reach
// its fixed threshold and also half the live figure: with 1000 record bytes, at least 500 free
// bytes are needed however low the threshold is. With no live records, the threshold alone
// decides.
bool vellumcrest_datastore::compaction_due() const
{
    const std::uint64_t free_bytes = index_->free_bytes();
    const std::uint64_t free_count = index_->get_freespace_count();
    return (free_bytes >= thresholds_.free_bytes && free_bytes >= index_->record_bytes() / 2) ||
           (free_count >= thresholds_.free_blocks && free_count >= index_->record_count() / 2);
}

void vellumcrest_datastore::log_compaction()
{
    std::uint32_t records = 0;
    std::uint32_t free_count = 0;
    double wasted_records = 0;
    double wasted_space = 0;
    get_compaction_statistics(&records, &free_count, &wasted_records, &wasted_space);
    LogMessageFormat(
        "Automatic database compaction: %d records (%s), %d deleted records (%s), %0.2lf%% wasted "
        "records, %0.2lf%% wasted space",
        static_cast<int>(records), size_text(index_->record_bytes()).c_str(), static_cast<int>(free_count),
        size_text(index_->free_bytes()).c_str(), wasted_records, wasted_space);
}

void vellumcrest_datastore::compact()
{
    constexpr const char* kFunction = "vellumcrest_datastore::compact";
    if (!data_file_.is_open() || !index_)
        VC_FATAL(kFunction);
    const std::string name = companion(vc::storage::kCompact);
    vc::platform::File copy;
    OpenOptions options;
    options.access = Access::read_write;
    options.disposition = Disposition::create_new;
    options.exclusive_lock = true;
    if (const int error = fs_.open(name, options, copy))
        fatal(kFunction, failed("create file", error));

    std::uint64_t size = 0;
    if (const int error = fs_.size(data_file_, size))
        fatal(kFunction, failed("get file size", error));
    vc::storage::sequential_reader reader(fs_, data_file_, 0, size);
    std::vector<std::uint8_t> out;
    out.reserve(kCopyBufferSize);
    std::uint64_t written = 0;
    // Adler-32 starts at 1, and build_index starts its own sum at 1 too; the two must agree or a
    // good copy would be refused.
    std::uint32_t checksum = 1;
    const auto flush_out = [&] {
        if (out.empty())
            return;
        if (const int error = fs_.write_at(copy, written, out.data(), out.size()))
            fatal(kFunction, failed("write file", error));
        // The sum is taken from the bytes in memory, so the later read-back compares what was
        // meant to be written with what the disk returns.
        checksum = static_cast<std::uint32_t>(adler32(checksum, out.data(), static_cast<uInt>(out.size())));
        written += out.size();
        out.clear();
    };
    while (reader.position() < size) {
        std::uint8_t header[4];
        if (const int error = reader.read(header, sizeof header))
            fatal(kFunction, vc::storage::read_failed(error));
        const std::uint32_t word = vc::load_le32(header);
        const std::uint32_t payload = word & ~kFreeBit;
        // Skipping the free block here is what shrinks the file; live blocks keep their order and
        // their words unchanged.
        if ((word & kFreeBit) != 0) {
            if (reader.skip(payload) != 0)
                VC_FATAL(kFunction);
            continue;
        }
        if (payload > kMaxRecordSize)
            VC_FATAL_TEXT(kFunction, "invalid data");
        // With 4194000 bytes buffered, a payload of 300 makes exactly 4194304 and still fits,
        // while 301 flushes first. A block larger than the whole buffer also works, since the
        // buffer is emptied and then grows to hold it.
        if (out.size() + 4 + payload > kCopyBufferSize)
            flush_out();
        const std::size_t at = out.size();
        out.resize(at + 4 + payload);
        std::memcpy(out.data() + at, header, 4);
        if (const int error = reader.read(out.data() + at + 4, payload))
            fatal(kFunction, vc::storage::read_failed(error));
    }
    flush_out();
    if (reader.position() != size)
        VC_FATAL(kFunction);
    // The contents must be on disk before the rename, or a power loss could leave the data file's
    // name on incomplete data.
    if (const int error = fs_.sync(copy))
        fatal(kFunction, failed("flush file", error));

    // Read the copy back from the disk: it replaces the only other copy.
    std::unique_ptr<index> rebuilt;
    fatal_if(build_index(copy, rebuilt, kFunction, true, checksum));
    if (rebuilt->record_count() != index_->record_count() ||
        rebuilt->record_bytes() != index_->record_bytes() || rebuilt->end_of_data() != written)
        VC_FATAL_TEXT(kFunction, "compacted copy does not match");
    fatal_if(install_compacted(copy, name, kFunction));
    // The rebuilt index numbers records afresh in file order, so a record number obtained before
    // compaction may now mean another record.
    index_ = std::move(rebuilt);
}

// Until both the rename and the folder flush succeed, data_file_ keeps the old handle. The moved
// handle stays valid because a rename changes the name, not the open file.
vc::Status vellumcrest_datastore::install_compacted(vc::platform::File& compacted, const std::string& name,
                                                    const char* function)
{
    if (const int error = fs_.rename(name, path_, true))
        return refusal(function, failed("move file", error));
    if (vc::Status status = sync_folder(function); !status)
        return status;
    data_file_ = std::move(compacted);
    return vc::Status::ok();
}
