// The transaction log: written aside while a transaction is open, flushed and
// renamed to its committed name at commit, then verified in full and applied
// to the data file. A committed log found at open is applied again. Its
// layout is in vellumcrest_datastore_log_format.h.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"
#include "engine/storage/datastore/vellumcrest_datastore_files.h"
#include "engine/storage/datastore/vellumcrest_datastore_io.h"
#include "engine/storage/datastore/vellumcrest_datastore_log_format.h"

#include <algorithm>
#include <cstring>

using vc::platform::Access;
using vc::platform::Disposition;
using vc::platform::OpenOptions;
using vc::storage::failed;
namespace log_format = vc::storage::log_format;

namespace {

// The block word of a log entry is the block header of the data file.
static_assert(log_format::kFreeBit == vellumcrest_datastore::kFreeBit);

// Pass 2 gathers entries that continue each other into one write of at most this.
constexpr std::size_t kApplyRunLimit = 4 << 20;

} // namespace

void vellumcrest_datastore::flush_log_buffer()
{
    if (log_buffer_.empty())
        return;
    if (const int error = fs_.write_at(log_file_, log_buffer_offset_, log_buffer_.data(), log_buffer_.size()))
        fatal("vellumcrest_datastore::add_to_transaction_log", failed("write file", error));
    log_buffer_offset_ += log_buffer_.size();
    // The buffers trade places, so that a commit can apply what it wrote
    // while both keep their capacity for the next transaction.
    log_written_.swap(log_buffer_);
    log_buffer_.clear();
}

void vellumcrest_datastore::append_to_log(const void* data, std::size_t size)
{
    if (log_buffer_.size() + size > log_buffer_limit_)
        flush_log_buffer();
    if (size >= log_buffer_limit_) {
        if (const int error = fs_.write_at(log_file_, log_buffer_offset_, data, size))
            fatal("vellumcrest_datastore::add_to_transaction_log", failed("write file", error));
        log_buffer_offset_ += size;
    } else {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        log_buffer_.insert(log_buffer_.end(), bytes, bytes + size);
    }
    log_size_ += size;
}

void vellumcrest_datastore::begin_transaction()
{
    constexpr const char* kFunction = "vellumcrest_datastore::begin_transaction";
    if (!data_file_.is_open() || !index_ || log_file_.is_open())
        VC_FATAL(kFunction);
    OpenOptions options;
    options.access = Access::read_write;
    options.disposition = Disposition::create_new;
    if (const int error = fs_.open(companion(vc::storage::kTransaction), options, log_file_))
        fatal(kFunction, failed("open file", error));
    std::uint64_t data_size = 0;
    if (const int error = fs_.size(data_file_, data_size))
        fatal(kFunction, failed("get file size", error));

    // The checksum is filled in at commit.
    std::uint8_t header[log_format::kHeaderSize];
    log_format::encode_header(
        header, log_format::Header{log_format::kVersion, log_format::kEmptyChecksum, data_size});
    log_buffer_.clear();
    log_written_.clear();
    log_buffer_offset_ = 0;
    log_size_ = 0;
    append_to_log(header, sizeof header);
    log_checksum_ = log_format::header_checksum(header);
}

void vellumcrest_datastore::add_to_transaction_log(std::uint64_t offset, bool free, const void* data,
                                                   std::uint32_t size)
{
    if (!log_file_.is_open() || (size & kFreeBit) != 0)
        VC_FATAL("vellumcrest_datastore::add_to_transaction_log");
    std::uint8_t entry[log_format::kEntryHeaderSize];
    log_format::encode_entry_header(entry,
                                    log_format::EntryHeader{offset, log_format::block_word(free, size)});
    append_to_log(entry, sizeof entry);
    log_checksum_ = log_format::extend_checksum(log_checksum_, entry, sizeof entry);
    if (!free) {
        append_to_log(data, size);
        log_checksum_ = log_format::extend_checksum(log_checksum_, data, size);
    }
}

void vellumcrest_datastore::add_record_to_transaction_log(std::uint32_t number, std::uint64_t offset,
                                                          const void* data, std::uint32_t size)
{
    transaction_copies_[number] = log_size_ + log_format::kEntryHeaderSize;
    add_to_transaction_log(offset, false, data, size);
}

void vellumcrest_datastore::read_from_transaction_log(std::uint64_t log_offset, std::uint8_t* target,
                                                      std::uint32_t size)
{
    constexpr const char* kFunction = "vellumcrest_datastore::read_record";
    // The log file holds the bytes before log_buffer_offset_, the buffer the
    // rest up to log_size_.
    if (!log_file_.is_open() || log_offset > log_size_ || log_size_ - log_offset < size)
        VC_FATAL(kFunction);
    std::uint32_t from_file = 0;
    if (log_offset < log_buffer_offset_) {
        from_file =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(size, log_buffer_offset_ - log_offset));
        std::size_t got = 0;
        const int error = fs_.read_at(log_file_, log_offset, target, from_file, got);
        if (error != 0 || got != from_file)
            fatal(kFunction, vc::storage::read_failed(error != 0 ? error : vc::storage::kEndOfFile));
    }
    if (from_file < size) {
        const std::uint64_t at = log_offset + from_file - log_buffer_offset_;
        std::memcpy(target + from_file, log_buffer_.data() + at, size - from_file);
    }
}

void vellumcrest_datastore::forget_transaction_records()
{
    transaction_records_.clear();
    transaction_copies_.clear();
}

void vellumcrest_datastore::add_wipe_to_transaction_log(std::uint64_t offset, std::uint32_t size)
{
    if (!log_file_.is_open() || (size & kFreeBit) != 0)
        VC_FATAL("vellumcrest_datastore::add_wipe_to_transaction_log");
    if (size == 0)
        return;
    // A live block of zeros over the record: the entries that follow (the
    // free block that takes its place, or a record written there) apply
    // after it, so only the block word changes again.
    static constexpr std::uint8_t kZeros[4096] = {};
    std::uint8_t entry[log_format::kEntryHeaderSize];
    log_format::encode_entry_header(entry,
                                    log_format::EntryHeader{offset, log_format::block_word(false, size)});
    append_to_log(entry, sizeof entry);
    log_checksum_ = log_format::extend_checksum(log_checksum_, entry, sizeof entry);
    for (std::uint32_t left = size; left > 0;) {
        const std::uint32_t piece = std::min<std::uint32_t>(left, sizeof kZeros);
        append_to_log(kZeros, piece);
        log_checksum_ = log_format::extend_checksum(log_checksum_, kZeros, piece);
        left -= piece;
    }
}

void vellumcrest_datastore::add_absorbed_word_to_transaction_log(std::uint64_t offset)
{
    // A live block of no bytes: its word of zeros is the whole entry.
    static constexpr std::uint8_t kNothing = 0;
    add_to_transaction_log(offset, false, &kNothing, 0);
}

void vellumcrest_datastore::commit_transaction(bool* compacted)
{
    constexpr const char* kFunction = "vellumcrest_datastore::commit_transaction";
    if (!log_file_.is_open() || !index_)
        VC_FATAL(kFunction);
    if (compacted)
        *compacted = false;

    // Usually the whole log is still in memory: one write, and the apply
    // below works from memory instead of reading the log back.
    const bool whole_log_in_memory = log_buffer_offset_ == 0;
    if (whole_log_in_memory) {
        vc::store_le32(log_buffer_.data() + log_format::kChecksumOffset, log_checksum_);
        flush_log_buffer();
    } else {
        flush_log_buffer();
        std::uint8_t checksum[4];
        vc::store_le32(checksum, log_checksum_);
        if (const int error = fs_.write_at(log_file_, log_format::kChecksumOffset, checksum, sizeof checksum))
            fatal(kFunction, failed("write file", error));
    }
    // The log must be whole on disk before its new name makes it count.
    if (const int error = fs_.sync(log_file_))
        fatal(kFunction, failed("flush file", error));
    log_file_.close();

    if (const int error = fs_.rename(companion(vc::storage::kTransaction),
                                     companion(vc::storage::kCommitTransaction), false))
        fatal(kFunction, failed("move file", error));
    fatal_if(sync_folder(kFunction));

    vc::platform::File committed;
    if (whole_log_in_memory) {
        // The log buffer was written out but kept: the entries follow the header.
        fatal_if(apply_entries(log_written_.data() + log_format::kHeaderSize,
                               log_written_.size() - log_format::kHeaderSize));
        fatal_if(finish_apply(committed, mode::running));
    } else {
        if (const int error = fs_.open(companion(vc::storage::kCommitTransaction), OpenOptions{}, committed))
            fatal(kFunction, failed("open file", error));
        fatal_if(apply_transaction(committed, mode::running));
    }
    log_written_.clear();
    if (log_written_.capacity() > log_buffer_limit_)
        log_written_.shrink_to_fit();

    if (compaction_due()) {
        // The deletion of the applied log must be on the disk before the
        // compacted copy can take the data file's name: that log applied to
        // the copy would write its entries at the old places.
        fatal_if(sync_folder(kFunction));
        log_compaction();
        if (compacted)
            *compacted = true;
        compact();
    }
}

void vellumcrest_datastore::abort_transaction()
{
    constexpr const char* kFunction = "vellumcrest_datastore::abort_transaction";
    if (!data_file_.is_open() || !log_file_.is_open() || !index_)
        VC_FATAL(kFunction);
    log_file_.close();
    log_buffer_.clear();
    log_written_.clear();
    if (const int error = fs_.remove(companion(vc::storage::kTransaction)))
        fatal(kFunction, failed("delete file", error));
    forget_transaction_records();
    std::unique_ptr<vellumcrest_serialized_object> caller_object;
    fatal_if(open_index(false, caller_object));
    if (caller_object)
        VC_FATAL(kFunction);
}

vc::Status vellumcrest_datastore::apply_transaction(vc::platform::File& log, mode how)
{
    constexpr const char* kFunction = "vellumcrest_datastore::apply_transaction";
    if (!data_file_.is_open())
        VC_FATAL(kFunction);
    const auto fail = [&](std::string reason) { return refusal(kFunction, std::move(reason)); };

    std::uint64_t data_size = 0;
    std::uint64_t log_size = 0;
    if (const int error = fs_.size(data_file_, data_size))
        return fail(failed("get file size", error));
    if (const int error = fs_.size(log, log_size))
        return fail(failed("get file size", error));
    // Too short to hold the recorded size: nothing sensible to apply.
    if (log_size < log_format::kHeaderSize)
        return fail("invalid transaction");

    std::uint8_t header_bytes[log_format::kHeaderSize];
    {
        vc::storage::sequential_reader reader(fs_, log, 0, log_size, log_format::kHeaderSize);
        if (const int error = reader.read(header_bytes, sizeof header_bytes))
            return fail(vc::storage::read_failed(error));
    }
    const log_format::Header header = log_format::decode_header(header_bytes);
    if (header.version != log_format::kVersion)
        return fail("unexpected version number");
    // Larger is fine: an interrupted earlier apply may already have appended.
    if (data_size < header.data_size)
        return fail("unexpected file size");

    // Pass 1: prove the whole log sound before the data file is touched.
    // Every entry must lie within the file as the entries before it leave it,
    // so a damaged log cannot write far beyond the data.
    std::uint8_t* const work = work_area(kReadBufferSize);
    {
        std::uint32_t checksum = log_format::header_checksum(header_bytes);
        std::uint64_t reach = data_size;
        vc::storage::sequential_reader reader(fs_, log, log_format::kHeaderSize, log_size);
        while (reader.position() < log_size) {
            std::uint8_t entry_bytes[log_format::kEntryHeaderSize];
            if (const int error = reader.read(entry_bytes, sizeof entry_bytes))
                return fail(vc::storage::read_failed(error));
            checksum = log_format::extend_checksum(checksum, entry_bytes, sizeof entry_bytes);
            const log_format::EntryHeader entry = log_format::decode_entry_header(entry_bytes);
            const std::uint64_t offset = entry.offset;
            const bool free = entry.is_free();
            const std::uint32_t size = entry.block_size();
            if (!free && size > kMaxRecordSize)
                return fail("invalid transaction size");
            if (offset > reach || (free && reach - offset < 4))
                return fail("invalid transaction file format");
            if (!free) {
                reach = std::max(reach, offset + 4 + size);
                for (std::uint32_t left = size; left > 0;) {
                    const std::uint32_t piece = std::min<std::uint32_t>(left, kReadBufferSize);
                    if (const int error = reader.read(work, piece))
                        return fail(vc::storage::read_failed(error));
                    checksum = log_format::extend_checksum(checksum, work, piece);
                    left -= piece;
                }
            }
        }
        if (reader.position() != log_size)
            return fail("invalid transaction file format");
        if (checksum != header.checksum)
            return fail("invalid transaction checksum");
    }

    // Pass 2: write the entries in order. A failure from here on leaves the
    // data file partly written; the committed log stays for the next open.
    const auto incomplete = [&](std::string reason) {
        LogMessage("WARNING: INCOMPLETE TRANSACTION");
        return fail(std::move(reason));
    };
    {
        vc::storage::sequential_reader reader(fs_, log, log_format::kHeaderSize, log_size);
        std::vector<std::uint8_t>& run = apply_buffer_;
        run.clear();
        std::uint64_t run_offset = 0;
        const auto write_run = [&]() -> int {
            if (run.empty())
                return 0;
            const int error = fs_.write_at(data_file_, run_offset, run.data(), run.size());
            run.clear();
            return error;
        };
        while (reader.position() < log_size) {
            std::uint8_t entry_bytes[log_format::kEntryHeaderSize];
            if (const int error = reader.read(entry_bytes, sizeof entry_bytes))
                return incomplete(vc::storage::read_failed(error));
            const log_format::EntryHeader entry = log_format::decode_entry_header(entry_bytes);
            const std::uint32_t payload = entry.payload_size();
            const std::size_t bytes = 4 + static_cast<std::size_t>(payload);
            if (run.empty() || entry.offset != run_offset + run.size() ||
                run.size() + bytes > kApplyRunLimit) {
                if (const int error = write_run())
                    return incomplete(failed("write file", error));
                run_offset = entry.offset;
            }
            const std::size_t at = run.size();
            run.resize(at + bytes);
            vc::store_le32(run.data() + at, entry.word);
            if (const int error = reader.read(run.data() + at + 4, payload))
                return incomplete(vc::storage::read_failed(error));
        }
        if (const int error = write_run())
            return incomplete(failed("write file", error));
        if (reader.position() != log_size)
            return incomplete("invalid transaction file format");
    }
    return finish_apply(log, how);
}

vc::Status vellumcrest_datastore::apply_entries(const std::uint8_t* entries, std::size_t size)
{
    constexpr const char* kFunction = "vellumcrest_datastore::apply_transaction";
    std::vector<std::uint8_t>& run = apply_buffer_;
    run.clear();
    std::uint64_t run_offset = 0;
    const auto write_run = [&]() -> vc::Status {
        if (run.empty())
            return vc::Status::ok();
        const int error = fs_.write_at(data_file_, run_offset, run.data(), run.size());
        run.clear();
        if (error == 0)
            return vc::Status::ok();
        LogMessage("WARNING: INCOMPLETE TRANSACTION");
        return refusal(kFunction, failed("write file", error));
    };
    for (std::size_t position = 0; position < size;) {
        // The entries are our own, just written: a malformed one is a bug.
        if (size - position < log_format::kEntryHeaderSize)
            VC_FATAL(kFunction);
        const log_format::EntryHeader entry = log_format::decode_entry_header(entries + position);
        const std::size_t payload = entry.payload_size();
        if (size - position - log_format::kEntryHeaderSize < payload)
            VC_FATAL(kFunction);
        if (run.empty() || entry.offset != run_offset + run.size() ||
            run.size() + 4 + payload > kApplyRunLimit) {
            if (vc::Status status = write_run(); !status)
                return status;
            run_offset = entry.offset;
        }
        // Block word and payload lie together in the entry, as in the data file.
        const std::uint8_t* block = entries + position + log_format::kEntryWordOffset;
        run.insert(run.end(), block, block + 4 + payload);
        position += log_format::kEntryHeaderSize + payload;
    }
    return write_run();
}

vc::Status vellumcrest_datastore::finish_apply(vc::platform::File& log, mode how)
{
    constexpr const char* kFunction = "vellumcrest_datastore::apply_transaction";
    if (const int error = fs_.sync(data_file_)) {
        LogMessage("WARNING: INCOMPLETE TRANSACTION");
        return refusal(kFunction, failed("flush file", error));
    }
    log.close();
    if (const int error = fs_.remove(companion(vc::storage::kCommitTransaction)))
        return refusal(kFunction, failed("delete file", error));
    // While running, the deletion is left for a later flush of the folder to
    // carry. Until then a power loss may bring the committed log back, and
    // the next open applies it again: the same bytes at the same places of a
    // data file that no later write has reached. Every later write of the
    // data file comes after such a flush: the next commit's, between the
    // rename of its own log and its first write, and compaction's, before it
    // starts (commit_transaction). Closing with a saved index flushes the
    // folder too; closing without one, or not at all, leaves a log whose
    // second application changes nothing.
    // At open, which is rare, the deletion is flushed at once.
    if (how == mode::opening)
        if (vc::Status status = sync_folder(kFunction); !status)
            return status;
    forget_transaction_records();

    if (how == mode::running) {
        std::uint64_t size_now = 0;
        if (const int error = fs_.size(data_file_, size_now))
            return refusal(kFunction, failed("get file size", error));
        if (size_now != index_->end_of_data())
            VC_FATAL(kFunction);
    }
    return vc::Status::ok();
}
