// The datastore object: creating and opening the data file and its
// companions, and the record operations with best-fit placement and merging
// of neighbouring free blocks.
#include "engine/storage/datastore/vellumcrest_datastore.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/storage/datastore/vellumcrest_datastore_files.h"
#include "engine/storage/datastore/vellumcrest_datastore_io.h"

using vc::platform::Access;
using vc::platform::Disposition;
using vc::platform::OpenOptions;
using vc::storage::failed;

// Touches no file: data_file_, log_file_ and index_ start out closed or empty, and create and open
// both insist on that state. One of those two then fills data_file_ and index_, the record
// operations work on that pair, and close ends the session. Writing and deleting also need an open
// log, because they change only index_ and the log and leave the data file to the commit.
vellumcrest_datastore::vellumcrest_datastore(vc::platform::FileSystem& file_system) : fs_(file_system) {}

vellumcrest_datastore::~vellumcrest_datastore() = default;

// The buffer only grows here, so a later call that asks for more may move it and leave earlier
// pointers dangling. A request above kReadBufferSize is a broken invariant and fatal.
std::uint8_t* vellumcrest_datastore::work_area(std::size_t size)
{
    if (size > kReadBufferSize)
        VC_FATAL("vellumcrest_datastore::work_area");
    if (work_buffer_.size() < size)
        work_buffer_.resize(size);
    return work_buffer_.data();
}

// Builds the "function: detail" form that fatal(const vc::Status&) later splits at the first ": ".
vc::Status vellumcrest_datastore::refusal(const char* function, std::string detail)
{
    return vc::Status::refused(std::string(function) + ": " + detail);
}

// __LINE__ is the line of this body, not the caller's, so the function name is what locates the
// failure.
void vellumcrest_datastore::fatal(const char* function, const std::string& detail) const
{
    FatalErrorWithText("vellumcrest_datastore", function, __LINE__, detail.c_str());
}

void vellumcrest_datastore::fatal(const vc::Status& refused) const
{
    // The fatal text shows the function and the detail apart; function names
    // hold "::" but never ": ".
    const std::string& reason = refused.reason();
    const std::size_t separator = reason.find(": ");
    const std::string function = reason.substr(0, separator);
    // For "a::b: delete file" the function is "a::b" and the detail "delete file". Without a
    // separator the whole reason counts as the function and the detail is empty; npos + 2 would
    // wrap round to 1 and cut the text wrongly.
    const std::string detail = separator == std::string::npos ? std::string() : reason.substr(separator + 2);
    FatalErrorWithText("vellumcrest_datastore", function.c_str(), __LINE__, detail.c_str());
}

// The shared way out for refusals of create and open. It leaves the object closed again, so that
// another create or open may follow on it.
vc::Status vellumcrest_datastore::fail_open(open_failure kind, const vc::Status& refused)
{
    // Must come before path_.clear(), since the message takes the path from path_.
    vc::Status logged = vc::refuse(refused.reason() + " (" + path_ + ")");
    reset_open_state();
    path_.clear();
    open_failure_ = kind;
    return logged;
}

// Drops the index without saving it. path_ and open_failure_ are left alone; fail_open sets those
// itself.
void vellumcrest_datastore::reset_open_state()
{
    data_file_.close();
    log_file_.close();
    log_buffer_.clear();
    forget_transaction_records();
    index_.reset();
}

// A file that was not there is a success with removed left false, so a caller can tell whether the
// folder changed and needs a flush.
vc::Status vellumcrest_datastore::remove_if_present(const char* function, const std::string& name,
                                                    bool& removed)
{
    removed = false;
    const int error = fs_.remove(name);
    if (error == 0)
        removed = true;
    else if (error != ENOENT)
        return refusal(function, failed("delete file", error));
    return vc::Status::ok();
}

// Flushes the folder that holds path_, so path_ must be set before the call.
vc::Status vellumcrest_datastore::sync_folder(const char* function)
{
    if (const int error = fs_.sync_directory(vc::platform::parent_directory(path_)))
        return refusal(function, failed("flush file", error));
    return vc::Status::ok();
}

// Replaces whatever lies at the path with an empty data file. Only a file held by another process
// is refused; other failures here are fatal.
vc::Status vellumcrest_datastore::create(const std::string& path)
{
    constexpr const char* kFunction = "vellumcrest_datastore::create";
    if (data_file_.is_open() || log_file_.is_open() || index_)
        VC_FATAL(kFunction);
    open_failure_ = open_failure::none;
    path_ = path;

    // A data file that another process holds must not be replaced under it.
    vc::platform::File existing;
    OpenOptions probe;
    probe.access = Access::read_write;
    probe.exclusive_lock = true;
    const int probe_error = fs_.open(path_, probe, existing);
    if (probe_error == vc::platform::kHeldByAnotherProcess)
        return fail_open(open_failure::held_by_another_process,
                         refusal(kFunction, "held by another process"));
    // ENOENT is the usual case of a new path; an existing file that opens goes on to be deleted
    // below.
    if (probe_error != 0 && probe_error != ENOENT)
        fatal(kFunction, failed("open file", probe_error));

    bool removed = false;
    fatal_if(remove_if_present(kFunction, path_, removed));
    // Companions left from the former data file would be taken by a later open as belonging to the
    // new one.
    for (const char* suffix : vc::storage::kAllCompanions)
        fatal_if(remove_if_present(kFunction, companion(suffix), removed));

    OpenOptions create;
    create.access = Access::read_write;
    create.disposition = Disposition::create_new;
    create.exclusive_lock = true;
    if (const int error = fs_.open(path_, create, data_file_))
        fatal(kFunction, failed("create file", error));
    // One flush after the deletions and the creation covers both.
    fatal_if(sync_folder(kFunction));
    index_ = std::make_unique<index>();
    return vc::Status::ok();
}

// The order matters: lock the data file, drop unfinished companions, apply a committed log,
// install a committed compaction, and only then load the index and wipe free blocks. The index
// must describe the file as those steps leave it. caller_object is empty after any refusal.
vc::Status vellumcrest_datastore::open(const std::string& path, bool use_saved_index,
                                       std::unique_ptr<vellumcrest_serialized_object>& caller_object)
{
    constexpr const char* kFunction = "vellumcrest_datastore::open";
    if (data_file_.is_open() || log_file_.is_open() || index_)
        VC_FATAL(kFunction);
    caller_object.reset();
    open_failure_ = open_failure::none;
    path_ = path;

    OpenOptions options;
    options.access = Access::read_write;
    options.exclusive_lock = true;
    if (const int error = fs_.open(path_, options, data_file_)) {
        if (error == vc::platform::kHeldByAnotherProcess)
            return fail_open(open_failure::held_by_another_process,
                             refusal(kFunction, "held by another process"));
        return fail_open(open_failure::unusable, refusal(kFunction, failed("open file", error)));
    }

    // Unfinished work of a run that ended early.
    bool removed_any = false;
    for (const char* suffix : {vc::storage::kTempIndex, vc::storage::kTransaction, vc::storage::kCompact}) {
        bool removed = false;
        if (const vc::Status status = remove_if_present(kFunction, companion(suffix), removed); !status)
            return fail_open(open_failure::unusable, status);
        removed_any = removed_any || removed;
    }
    // The flush is skipped when nothing was deleted, which spares a clean open the cost.
    if (removed_any)
        if (const vc::Status status = sync_folder(kFunction); !status)
            return fail_open(open_failure::unusable, status);

    OpenOptions read_only;
    vc::platform::File committed;
    // ENOENT means that no commit was left behind and is not an error.
    int error = fs_.open(companion(vc::storage::kCommitTransaction), read_only, committed);
    if (error == 0) {
        if (const vc::Status status = apply_transaction(committed, mode::opening); !status)
            return fail_open(open_failure::unusable, status);
    } else if (error != ENOENT) {
        return fail_open(open_failure::unusable, refusal(kFunction, failed("open file", error)));
    }

    // A compaction that committed but was not put in place: check it whole
    // before it replaces the data file.
    OpenOptions locked;
    locked.access = Access::read_write;
    locked.exclusive_lock = true;
    error = fs_.open(companion(vc::storage::kCommitCompact), locked, committed);
    if (error == 0) {
        std::unique_ptr<index> scanned;
        // Only the outcome of the scan matters; the scanned index is dropped and open_index
        // supplies the one that is used.
        if (const vc::Status status = build_index(committed, scanned, kFunction, true); !status)
            return fail_open(open_failure::unusable, status);
        if (const vc::Status status =
                install_compacted(committed, companion(vc::storage::kCommitCompact), kFunction);
            !status)
            return fail_open(open_failure::unusable, status);
    } else if (error != ENOENT) {
        return fail_open(open_failure::unusable, refusal(kFunction, failed("open file", error)));
    }

    if (const vc::Status status = open_index(use_saved_index, caller_object); !status) {
        // open_index may have built the caller's object before it failed, so it is let go here
        // too.
        caller_object.reset();
        return fail_open(open_failure::unusable, status);
    }
    // Comes after open_index because the free blocks to wipe are known from the index.
    if (const vc::Status status = wipe_free_blocks(); !status) {
        caller_object.reset();
        return fail_open(open_failure::unusable, status);
    }
    return vc::Status::ok();
}

void vellumcrest_datastore::close(vellumcrest_serialized_object* caller_object)
{
    // The index of an open transaction describes changes the data file never
    // received; saved, it would hide live records or expose free space. The
    // next open rebuilds it instead (and discards the log).
    if (log_file_.is_open())
        index_.reset();
    close_index(caller_object);
    data_file_.close();
    log_file_.close();
    log_buffer_.clear();
    forget_transaction_records();
}

// The place comes from the index, which already reflects the open transaction; the bytes come from
// the log or the data file depending on who wrote them last.
void vellumcrest_datastore::read_record(std::uint32_t number, const std::uint8_t** data, std::uint32_t* size)
{
    constexpr const char* kFunction = "vellumcrest_datastore::read_record";
    if (!data_file_.is_open() || !index_)
        VC_FATAL(kFunction);
    const index::place where = index_->lookup_record_data(number);
    // Ends the validity of a large record returned earlier and gives its memory back, so one big
    // record does not hold it until the object goes.
    large_read_buffer_.clear();
    large_read_buffer_.shrink_to_fit();
    std::uint8_t* target = nullptr;
    // A record of exactly 0x20000 bytes still uses the kept read_buffer_; one byte more takes the
    // large buffer.
    if (where.size > kReadBufferSize) {
        large_read_buffer_.resize(where.size);
        target = large_read_buffer_.data();
    } else {
        if (read_buffer_.size() < where.size)
            read_buffer_.resize(where.size);
        target = read_buffer_.data();
    }
    if (const auto copy = transaction_copies_.find(number); copy != transaction_copies_.end()) {
        // The data file gets the transaction's bytes only at its commit.
        read_from_transaction_log(copy->second, target, where.size);
    } else {
        std::size_t got = 0;
        // The 4 skips the block's length word, as offset is where the block starts and not its
        // bytes.
        const int error = fs_.read_at(data_file_, where.offset + 4, target, where.size, got);
        // A short read without an error code is reported as end of file: the index promised bytes
        // that the file does not have.
        if (error != 0 || got != where.size)
            fatal(kFunction, vc::storage::read_failed(error != 0 ? error : vc::storage::kEndOfFile));
    }
    *data = target;
    *size = where.size;
}

// With kNoRecord in *number a new record is made and its number stored there; otherwise the
// existing record is replaced and keeps its number, even if it moves.
void vellumcrest_datastore::write_record(std::uint32_t* number, std::uint32_t size, const void* data)
{
    constexpr const char* kFunction = "vellumcrest_datastore::write_record";
    // The top bit of a size marks a free block, so no record size may carry it.
    if (!log_file_.is_open() || !index_ || (size & kFreeBit) != 0)
        VC_FATAL(kFunction);
    if (size > kMaxRecordSize)
        VC_FATAL_TEXT(kFunction, "invalid size");

    if (*number != kNoRecord) {
        transaction_records_.insert(*number);
        const index::place where = index_->lookup_record_data(*number);
        // Same size: the block stays where it is, and neither the index nor the free space
        // changes.
        if (where.size == size) {
            add_record_to_transaction_log(*number, where.offset, data, size);
            return;
        }
        // Done before the search for space, so the block just freed, merged with its neighbours,
        // can be chosen for the new bytes.
        delete_record(*number);
    } else {
        *number = index_->get_next_record_number();
        transaction_records_.insert(*number);
    }

    const auto fit = index_->get_best_fit_freespace_data(size);
    if (fit && fit->size == size) {
        index_->add_record_data(*number, fit->offset, size);
        index_->remove_freespace_data(fit->offset, fit->size);
        add_record_to_transaction_log(*number, fit->offset, data, size);
    } else if (fit && fit->size > static_cast<std::uint64_t>(size) + 4) {
        index_->add_record_data(*number, fit->offset, size);
        add_record_to_transaction_log(*number, fit->offset, data, size);
        // fit holds its own copy of the block, so its values stay usable below after the index
        // entry is gone.
        index_->remove_freespace_data(fit->offset, fit->size);
        const std::uint64_t rest_offset = fit->offset + size + 4;
        const std::uint32_t rest_size = fit->size - size - 4;
        index_->add_freespace_data(rest_offset, rest_size);
        add_to_transaction_log(rest_offset, true, nullptr, rest_size);
    } else {
        const std::uint64_t old_end = index_->end_of_data();
        const std::uint64_t new_end = old_end + size + 4;
        // Catches a wrap of the 64-bit end offset before the index takes it over.
        if (new_end <= old_end)
            VC_FATAL(kFunction);
        index_->add_record_data(*number, old_end, size);
        index_->set_end_of_data(new_end);
        add_record_to_transaction_log(*number, old_end, data, size);
    }
}

// Turns the record into free space and merges it with free blocks directly before and after it, in
// the index and in the log alike.
void vellumcrest_datastore::delete_record(std::uint32_t number)
{
    if (!log_file_.is_open() || !index_)
        VC_FATAL("vellumcrest_datastore::delete_record");
    transaction_records_.insert(number);
    // The number stays in transaction_records_ but loses its copy, so reads no longer find the
    // deleted bytes in the log.
    transaction_copies_.erase(number);
    const index::place where = index_->lookup_record_data(number);
    index_->remove_record_data(number);
    add_wipe_to_transaction_log(where.offset, where.size);

    std::uint64_t offset = where.offset;
    // Held in 64 bits so that the sums below cannot wrap before they are compared with kFreeBit.
    std::uint64_t size = where.size;
    if (const auto before = index_->get_end_adjacent_freespace_data(offset)) {
        // A merged size must stay below the free bit that shares its word; a larger pair stays two
        // blocks. A record of 100 bytes at 1000 after a free block of 96 at 900 becomes one block
        // at 900 with 100 + 96 + 4 = 200 bytes.
        if (size + 4 + before->size < kFreeBit) {
            index_->remove_freespace_data(before->offset, before->size);
            add_absorbed_word_to_transaction_log(where.offset);
            offset = before->offset;
            size += before->size + 4;
        }
    }
    // Merged or not, this is the spot right after the deleted block: 900 + 200 + 4 and 1000 + 100
    // + 4 are both 1104.
    if (const auto after = index_->lookup_freespace_data(offset + size + 4)) {
        if (size + 4 + *after < kFreeBit) {
            index_->remove_freespace_data(offset + size + 4, *after);
            add_absorbed_word_to_transaction_log(offset + size + 4);
            size += *after + 4;
        }
    }
    index_->add_freespace_data(offset, static_cast<std::uint32_t>(size));
    // Logged last, once both merges have settled the block's final offset and size.
    add_to_transaction_log(offset, true, nullptr, static_cast<std::uint32_t>(size));
}

std::uint32_t vellumcrest_datastore::get_record_number_iterator() const
{
    if (!data_file_.is_open() || !index_)
        VC_FATAL("vellumcrest_datastore::get_record_number_iterator");
    return index_->get_record_number_iterator();
}

// Moves the caller's iterator on. Compare it with kIteratorEnd before each call, since calling at
// the end is fatal.
std::uint32_t vellumcrest_datastore::get_next_record_number(std::uint32_t& iterator) const
{
    if (!data_file_.is_open() || !index_ || iterator == kIteratorEnd)
        VC_FATAL("vellumcrest_datastore::get_next_record_number");
    return index_->get_next_record_number(iterator);
}

// Both results are percentages: wasted_records by count of blocks, wasted_space by bytes. 25 free
// blocks beside 75 records give 25.0, and an empty datastore gives 0 instead of dividing by zero.
void vellumcrest_datastore::get_compaction_statistics(std::uint32_t* record_count, std::uint32_t* free_count,
                                                      double* wasted_records, double* wasted_space) const
{
    if (!data_file_.is_open() || !index_)
        VC_FATAL("vellumcrest_datastore::get_compaction_statistics");
    *record_count = index_->record_count();
    *free_count = index_->get_freespace_count();
    // Each count is converted before adding, so the sum cannot wrap in 32 bits.
    const double blocks = static_cast<double>(*free_count) + static_cast<double>(*record_count);
    *wasted_records = blocks == 0.0 ? 0.0 : *free_count * 100.0 / blocks;
    const double bytes =
        static_cast<double>(index_->record_bytes()) + static_cast<double>(index_->free_bytes());
    *wasted_space = bytes == 0.0 ? 0.0 : static_cast<double>(index_->free_bytes()) * 100.0 / bytes;
}
