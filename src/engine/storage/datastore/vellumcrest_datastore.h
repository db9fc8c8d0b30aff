#pragma once
// Numbered records of arbitrary bytes in one data file, changed only through
// a transaction log, with an in-memory index of places and free space that is
// saved beside the data file while it is closed.
//
// Durability: a commit flushes its log before renaming it to its committed
// name, flushes the folder after the rename and the data file after applying
// the log, then deletes the log; the next flush of the folder (the next
// commit's, or the one before a compaction) carries the deletion, and a log
// that a power loss brings back is applied again unchanged. Compaction
// writes, flushes and verifies a complete copy before renaming it over the
// data file. A power loss at any point leaves the data file in its state
// before or after each transaction.
//
// Files found damaged at open (data file, committed log, committed compaction)
// make open refuse with a vc::Status whose reason is the logged line; a
// damaged saved index is ignored and the index rebuilt. Failures of the disk
// while the datastore is open, and broken invariants, are fatal: the next open
// recovers from the files.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "platform/vc_file.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class vellumcrest_datastore
{
public:
    class index;

    static constexpr std::uint32_t kNoRecord = 0x80000000u;
    static constexpr std::uint32_t kMaxRecordSize = 0x4000000u;
    static constexpr std::uint32_t kFreeBit = 0x80000000u;
    static constexpr std::uint32_t kIteratorEnd = 0xFFFFFFFFu;
    static constexpr std::size_t kReadBufferSize = 0x20000;

    // When a commit compacts the data file; tests lower these.
    struct compaction_thresholds
    {
        std::uint64_t free_bytes = 0x400000;
        std::uint64_t free_blocks = 0x4000;
    };

    // What kind of refusal the last create or open returned.
    enum class open_failure { none, held_by_another_process, unusable };

    explicit vellumcrest_datastore(vc::platform::FileSystem& file_system = vc::platform::real_file_system());
    // Closes what is still open without saving the index (the next open
    // rebuilds it); the database always closes through close() first.
    virtual ~vellumcrest_datastore();
    vellumcrest_datastore(const vellumcrest_datastore&) = delete;
    vellumcrest_datastore& operator=(const vellumcrest_datastore&) = delete;

    // A refusal's reason is the line written to the trace log:
    // "function: reason (path)".
    vc::Status create(const std::string& path);
    vc::Status open(const std::string& path, bool use_saved_index,
                    std::unique_ptr<vellumcrest_serialized_object>& caller_object);
    void close(vellumcrest_serialized_object* caller_object);

    // The data stays valid until the next read_record or the destruction. A
    // record the open transaction wrote reads as it last wrote it (from the
    // log); one it deleted is not there to read.
    void read_record(std::uint32_t number, const std::uint8_t** data, std::uint32_t* size);
    // Many records with few reads of the data file: taken in the order of
    // their places in the file, neighbours are read together in blocks of up
    // to the read buffer's size (a record larger than that alone). each sees
    // every listed record once (a number listed twice still once), with its
    // bytes valid until each returns. Those the open transaction wrote come
    // first, from its log. The same rules as read_record.
    using record_visitor =
        std::function<void(std::uint32_t number, const std::uint8_t* data, std::uint32_t size)>;
    void read_records(const std::vector<std::uint32_t>& numbers, const record_visitor& each);
    void write_record(std::uint32_t* number, std::uint32_t size, const void* data);
    void delete_record(std::uint32_t number);

    std::uint32_t get_record_number_iterator() const;
    std::uint32_t get_next_record_number(std::uint32_t& iterator) const;
    void get_compaction_statistics(std::uint32_t* record_count, std::uint32_t* free_count,
                                   double* wasted_records, double* wasted_space) const;

    void begin_transaction();
    void commit_transaction(bool* compacted);
    void abort_transaction();

    open_failure last_open_failure() const { return open_failure_; }
    bool is_open() const { return data_file_.is_open(); }
    bool in_transaction() const { return log_file_.is_open(); }
    // Whether the open transaction wrote or deleted the record: its bytes
    // are in the log, not yet in the data file.
    bool written_in_transaction(std::uint32_t number) const
    {
        return transaction_records_.count(number) != 0;
    }
    const index* get_index() const { return index_.get(); }
    const std::string& data_file_name() const { return path_; }

    void set_compaction_thresholds(const compaction_thresholds& thresholds) { thresholds_ = thresholds; }
    // Log bytes gathered before they are written; tests make it small so that
    // adding to a transaction writes to the disk.
    void set_log_buffer_limit(std::size_t bytes) { log_buffer_limit_ = bytes; }

private:
    // The steps below return a refusal that is not logged yet and reads
    // "function: detail". Open logs it with the path and returns it; while the
    // datastore runs, a refusal is fatal (the next open recovers).
    static vc::Status refusal(const char* function, std::string detail);
    enum class mode { opening, running };

    std::string companion(const char* suffix) const { return path_ + suffix; }
    [[noreturn]] void fatal(const char* function, const std::string& detail) const;
    [[noreturn]] void fatal(const vc::Status& refused) const;
    void fatal_if(const vc::Status& status) const
    {
        if (!status)
            fatal(status);
    }
    vc::Status fail_open(open_failure kind, const vc::Status& refused);
    vc::Status remove_if_present(const char* function, const std::string& name, bool& removed);
    vc::Status sync_folder(const char* function);

    // Transactions.
    void flush_log_buffer();
    void append_to_log(const void* data, std::size_t size);
    void add_to_transaction_log(std::uint64_t offset, bool free, const void* data, std::uint32_t size);
    // A record's bytes at its place, noted as the record's copy in the log
    // that read_record answers with until the transaction ends.
    void add_record_to_transaction_log(std::uint32_t number, std::uint64_t offset, const void* data,
                                       std::uint32_t size);
    // The size bytes at log_offset of the open transaction's log, from the
    // log file or the part still buffered.
    void read_from_transaction_log(std::uint64_t log_offset, std::uint8_t* target, std::uint32_t size);
    void forget_transaction_records();
    // Overwrites a record's bytes with zeros when the log is applied: a block
    // that becomes free would otherwise keep the replaced record readable in
    // the data file (old keys among them). Only the record's own bytes.
    void add_wipe_to_transaction_log(std::uint64_t offset, std::uint32_t size);
    // Zeroes the block word a merge took inside a free block, so that free
    // blocks hold zeros only.
    void add_absorbed_word_to_transaction_log(std::uint64_t offset);
    vc::Status apply_transaction(vc::platform::File& log, mode how);
    // Pass 2 of a commit whose whole log is still in memory.
    vc::Status apply_entries(const std::uint8_t* entries, std::size_t size);
    vc::Status finish_apply(vc::platform::File& log, mode how);

    // Index file and scan.
    vc::Status open_index(bool use_saved_index,
                          std::unique_ptr<vellumcrest_serialized_object>& caller_object);
    void close_index(vellumcrest_serialized_object* caller_object);
    // At open: zeroes the payload of every free block that is not all zeros
    // yet (a data file of an earlier version kept freed records' bytes).
    // Reads the free space once; writes only where something is left.
    vc::Status wipe_free_blocks();
    // The work buffer, grown on need to at least `size` bytes (at most
    // kReadBufferSize): an open that wipes a few small free blocks should not
    // pay for the buffer a log replay needs.
    std::uint8_t* work_area(std::size_t size);
    // Scans a data file: records numbered 2, 3, ... in file order. With
    // compacted set the file must hold live blocks only and match checksum.
    vc::Status build_index(const vc::platform::File& file, std::unique_ptr<index>& out, const char* function,
                           bool compacted = false, std::optional<std::uint32_t> checksum = std::nullopt);
    // Leaves `out` empty when there is no saved index; a refusal (not logged)
    // says why the saved index is not trusted.
    vc::Status load_saved_index(std::unique_ptr<index>& out,
                                std::unique_ptr<vellumcrest_serialized_object>& caller_object);

    // Compaction.
    bool compaction_due() const;
    void log_compaction();
    void compact();
    // Puts a verified compacted copy in the data file's place (atomic rename
    // and a flush of the folder); the copy's handle becomes the data file's.
    vc::Status install_compacted(vc::platform::File& compacted, const std::string& name,
                                 const char* function);

    void reset_open_state();

    vc::platform::FileSystem& fs_;
    std::string path_;
    vc::platform::File data_file_;
    vc::platform::File log_file_;
    std::uint32_t log_checksum_ = 1;
    std::uint64_t log_size_ = 0;           // bytes of the log, buffered ones included
    std::vector<std::uint8_t> log_buffer_; // bytes not yet written to the log
    std::size_t log_buffer_limit_ = 4 << 20;
    std::vector<std::uint8_t> log_written_;  // what the last flush wrote, kept for the apply
    std::vector<std::uint8_t> apply_buffer_; // runs of blocks written by a commit
    std::uint64_t log_buffer_offset_ = 0;    // log offset of log_buffer_[0]
    std::unordered_set<std::uint32_t> transaction_records_;
    // Where in the log the bytes lie that the open transaction last wrote for
    // each record it wrote and did not delete since.
    std::unordered_map<std::uint32_t, std::uint64_t> transaction_copies_;
    // Allocated on first need rather than with every datastore: a database
    // object that is made and let go again (a refused open, a short session)
    // should not pay for buffers it never reads into.
    std::vector<std::uint8_t> read_buffer_; // up to kReadBufferSize
    std::vector<std::uint8_t> work_buffer_; // kReadBufferSize once a log is applied or free space wiped
    std::vector<std::uint8_t> large_read_buffer_;
    std::unique_ptr<index> index_;
    compaction_thresholds thresholds_;
    open_failure open_failure_ = open_failure::none;
};

// The in-memory index: places of records and the free blocks in three views.
class vellumcrest_datastore::index : public vellumcrest_serialized_object
{
public:
    struct place
    {
        std::uint64_t offset;
        std::uint32_t size;
    };
    struct free_block
    {
        std::uint64_t offset;
        std::uint32_t size;
    };

    index();
    ~index() override;

    std::uint32_t get_next_record_number();
    std::uint32_t get_record_number_iterator() const;
    std::uint32_t get_next_record_number(std::uint32_t& iterator) const;
    void add_record_data(std::uint32_t number, std::uint64_t offset, std::uint32_t size);
    place lookup_record_data(std::uint32_t number) const;
    bool has_record(std::uint32_t number) const { return records_.count(number) != 0; }
    void remove_record_data(std::uint32_t number);
    void add_freespace_data(std::uint64_t offset, std::uint32_t size);
    std::optional<std::uint32_t> lookup_freespace_data(std::uint64_t offset) const;
    std::optional<free_block> get_end_adjacent_freespace_data(std::uint64_t offset) const;
    std::optional<free_block> get_best_fit_freespace_data(std::uint32_t size) const;
    void remove_freespace_data(std::uint64_t offset, std::uint32_t size);
    std::uint32_t get_freespace_count() const;

    std::uint32_t record_count() const { return static_cast<std::uint32_t>(records_.size()); }
    std::uint64_t end_of_data() const { return end_of_data_; }
    void set_end_of_data(std::uint64_t end) { end_of_data_ = end; }
    std::uint32_t counter() const { return counter_; }
    void set_counter(std::uint32_t counter) { counter_ = counter; }
    std::uint64_t record_bytes() const { return record_bytes_; }
    std::uint64_t free_bytes() const { return free_bytes_; }
    const std::map<std::uint32_t, place>& records() const { return records_; }
    const std::map<std::uint64_t, std::uint32_t>& free_by_start() const { return free_by_start_; }

    // The saved form: class tag 97, version 2. The caller object is embedded
    // when writing (it must be set) and built through the reader's object
    // builder when reading.
    static constexpr std::uint32_t kClassTag = 97;
    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Checks every invariant of a loaded index against the data file size; a
    // refusal (not logged) names the first one broken.
    vc::Status is_sound(std::uint64_t file_size) const;

private:
    friend class vellumcrest_datastore;

    std::map<std::uint32_t, place> records_;
    std::map<std::uint64_t, std::uint32_t> free_by_start_;
    std::map<std::uint64_t, std::uint64_t> free_by_end_;
    std::multimap<std::uint32_t, std::uint64_t> free_by_size_;
    std::uint64_t end_of_data_ = 0;
    std::uint32_t counter_ = 1;
    std::uint64_t record_bytes_ = 0;
    std::uint64_t free_bytes_ = 0;
    // Set only while the index is saved or just read.
    vellumcrest_serialized_object* caller_object_ = nullptr;
    std::unique_ptr<vellumcrest_serialized_object> read_caller_object_;
};
