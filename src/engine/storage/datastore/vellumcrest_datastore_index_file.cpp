// The saved index (".dat_index"): written at close together with the caller's
// object, read and deleted at open. A missing or unsound saved index is never
// trusted: the index is rebuilt by scanning the data file.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"
#include "engine/storage/datastore/vellumcrest_datastore_files.h"
#include "engine/storage/datastore/vellumcrest_datastore_io.h"

#include <zlib.h>

using vc::platform::Access;
using vc::platform::Disposition;
using vc::platform::OpenOptions;
using vc::storage::failed;

namespace {

// A stored count that reads as a negative 32-bit number means no entries.
std::uint32_t read_count(vellumcrest_serializer& serializer)
{
    const std::uint32_t count = serializer.read_varint32();
    return (count & 0x80000000u) != 0 ? 0 : count;
}

template <typename Map> void write_count(vellumcrest_serializer& serializer, const Map& map)
{
    serializer.write_varint32(static_cast<std::uint32_t>(map.size()));
}

} // namespace

// One method serves both directions, so the write half and the read half must list the same fields
// in the same order and widths: records, the three free views, end of data, counter, totals, and
// last the caller's object. A change to one half needs the same change in the other.
void vellumcrest_datastore::index::bufferize(vellumcrest_serializer& serializer)
{
    constexpr const char* kFunction = "vellumcrest_datastore::index::bufferize";
    if (serializer.is_writing()) {
        std::size_t walked = 0;
        write_count(serializer, records_);
        for (const auto& [number, where] : records_) {
            serializer.write_varint32(number);
            serializer.write_varint64(where.offset);
            serializer.write_varint32(where.size);
            ++walked;
        }
        write_count(serializer, free_by_start_);
        for (const auto& [offset, size] : free_by_start_) {
            serializer.write_varint64(offset);
            serializer.write_varint32(size);
            ++walked;
        }
        write_count(serializer, free_by_end_);
        for (const auto& [end, offset] : free_by_end_) {
            serializer.write_varint64(end);
            serializer.write_varint64(offset);
            ++walked;
        }
        write_count(serializer, free_by_size_);
        for (const auto& [size, offset] : free_by_size_) {
            serializer.write_varint32(size);
            serializer.write_varint64(offset);
            ++walked;
        }
        // Entries walked must equal the map sizes, since the counts written ahead of the entries
        // tell the reader how many to expect.
        if (walked != records_.size() + free_by_start_.size() + free_by_end_.size() + free_by_size_.size())
            VC_FATAL(kFunction);
        serializer.write_varint64(end_of_data_);
        serializer.write_varint32(counter_);
        serializer.write_varint64(record_bytes_);
        serializer.write_varint64(free_bytes_);
        // An index that was read and is written again keeps the caller
        // object it was read with.
        vellumcrest_serialized_object* caller = caller_object_ ? caller_object_ : read_caller_object_.get();
        // The reader expects an object at the end, so an index with neither object cannot be
        // written. close_index sets caller_object_ before it serializes.
        if (caller == nullptr)
            VC_FATAL(kFunction);
        serializer.bufferize(*caller);
        return;
    }

    // Entries are stored as read, without judging them: a repeated key simply overwrites the
    // earlier one. The caller has to run is_sound before using the result, as load_saved_index
    // does.
    records_.clear();
    free_by_start_.clear();
    free_by_end_.clear();
    free_by_size_.clear();
    for (std::uint32_t i = 0, n = read_count(serializer); i < n; ++i) {
        const std::uint32_t number = serializer.read_varint32();
        const std::uint64_t offset = serializer.read_varint64();
        const std::uint32_t size = serializer.read_varint32();
        records_.insert_or_assign(number, place{offset, size});
    }
    for (std::uint32_t i = 0, n = read_count(serializer); i < n; ++i) {
        const std::uint64_t offset = serializer.read_varint64();
        const std::uint32_t size = serializer.read_varint32();
        free_by_start_.insert_or_assign(offset, size);
    }
    for (std::uint32_t i = 0, n = read_count(serializer); i < n; ++i) {
        const std::uint64_t end = serializer.read_varint64();
        const std::uint64_t offset = serializer.read_varint64();
        free_by_end_.insert_or_assign(end, offset);
    }
    for (std::uint32_t i = 0, n = read_count(serializer); i < n; ++i) {
        const std::uint32_t size = serializer.read_varint32();
        const std::uint64_t offset = serializer.read_varint64();
        free_by_size_.emplace_hint(free_by_size_.lower_bound(size), size, offset);
    }
    end_of_data_ = serializer.read_varint64();
    counter_ = serializer.read_varint32();
    record_bytes_ = serializer.read_varint64();
    free_bytes_ = serializer.read_varint64();
    serializer.dynamic_debufferize(read_caller_object_);
}

// A missing file returns ok with out still null, which is different from a refusal: open_index
// then rebuilds without logging a reason. Both outputs are set only after the last check, so a
// refusal leaves them as they were.
vc::Status
vellumcrest_datastore::load_saved_index(std::unique_ptr<index>& out,
                                        std::unique_ptr<vellumcrest_serialized_object>& caller_object)
{
    using vc::Status;
    vc::platform::File file;
    if (const int error = fs_.open(companion(vc::storage::kIndex), OpenOptions{}, file))
        return error == ENOENT ? Status::ok() : Status::refused(failed("open file", error));
    std::uint64_t size = 0;
    if (const int error = fs_.size(file, size))
        return Status::refused(failed("get file size", error));
    // The limit also keeps the length within the 32-bit count that the buffer's append is given.
    if (size >= 0x7FFFFFFF)
        return Status::refused("index file too large");
    vellumcrest_serialization_buffer buffer;
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        std::size_t got = 0;
        const int error = fs_.read_at(file, 0, bytes.data(), bytes.size(), got);
        if (error != 0 || got != bytes.size())
            return Status::refused(vc::storage::read_failed(error != 0 ? error : vc::storage::kEndOfFile));
        if (!bytes.empty()) {
            buffer.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            // A plain memset just before the memory is released may be optimised away;
            // explicit_bzero is not.
            explicit_bzero(bytes.data(), bytes.size());
        }
    }
    file.close();

    auto loaded = std::make_unique<index>();
    try {
        vellumcrest_serializer serializer(&buffer, &vellumcrest_engine_serializer::object_builder);
        serializer.deserialize();
        serializer.bufferize(static_cast<vellumcrest_serialized_object&>(*loaded));
    } catch (const vellumcrest_serialization_exception&) {
        return Status::refused("deserialization failed");
    }
    // Leftover bytes mean the file does not have the expected layout, even if the fields before
    // them could be read.
    if (buffer.remaining() != 0)
        return Status::refused("unexpected data after the index");
    std::uint64_t data_size = 0;
    if (const int error = fs_.size(data_file_, data_size))
        return Status::refused(failed("get file size", error));
    // The index is checked against the data file's present size, so one saved for a file of
    // another length is refused.
    if (Status sound = loaded->is_sound(data_size); !sound)
        return sound;
    // The object must be taken out first: after the next line loaded is null and can no longer be
    // dereferenced.
    caller_object = std::move(loaded->read_caller_object_);
    out = std::move(loaded);
    return Status::ok();
}

// Tries the saved index if asked, removes its file in either case, and scans the data file when no
// index was loaded. On a refusal both index_ and caller_object are left empty, so the caller never
// gets one without the other's open having succeeded.
vc::Status vellumcrest_datastore::open_index(bool use_saved_index,
                                             std::unique_ptr<vellumcrest_serialized_object>& caller_object)
{
    constexpr const char* kFunction = "vellumcrest_datastore::open_index";
    if (!data_file_.is_open())
        VC_FATAL(kFunction);
    caller_object.reset();
    index_.reset();

    if (use_saved_index) {
        std::unique_ptr<index> loaded;
        // An ok status may still come with a null index, when there was no saved file; index_ then
        // stays null and the rebuild below takes over.
        if (const vc::Status status = load_saved_index(loaded, caller_object); status)
            index_ = std::move(loaded);
        else
            LogMessageFormat("%s: saved index not used, rebuilding it - %s", kFunction,
                             status.reason().c_str());
    }

    // Deleted whether or not it was used, and durably so before anything
    // changes: a stale copy must never come back after a power loss.
    bool removed = false;
    if (vc::Status status = remove_if_present(kFunction, companion(vc::storage::kIndex), removed); !status) {
        index_.reset();
        caller_object.reset();
        return status;
    }
    // The folder is flushed only when a file was really deleted, which spares a disk flush when
    // there was none.
    if (removed)
        if (vc::Status status = sync_folder(kFunction); !status) {
            index_.reset();
            caller_object.reset();
            return status;
        }
    // A rebuilt index has no caller object, so a null caller_object after success tells the caller
    // that nothing was restored.
    if (!index_) {
        caller_object.reset();
        return build_index(data_file_, index_, "vellumcrest_datastore::build_index");
    }
    return vc::Status::ok();
}

// Writes the index under a temporary name, flushes it, renames it and flushes the folder, so the
// final name never refers to a half-written file. With no open file and no index it does nothing;
// an index without an open file is fatal.
void vellumcrest_datastore::close_index(vellumcrest_serialized_object* caller_object)
{
    constexpr const char* kFunction = "vellumcrest_datastore::close_index";
    if (!data_file_.is_open()) {
        if (index_)
            VC_FATAL(kFunction);
        return;
    }
    if (!index_)
        return;
    // Without an object to park there is nothing the saved form can hold; the
    // next open rebuilds the index instead.
    if (!caller_object) {
        index_.reset();
        return;
    }
    const std::string temp_name = companion(vc::storage::kTempIndex);
    vc::platform::File file;
    OpenOptions options;
    options.access = Access::read_write;
    options.disposition = Disposition::create_new;
    if (const int error = fs_.open(temp_name, options, file))
        fatal(kFunction, failed("create file", error));
    {
        vellumcrest_serialization_buffer buffer;
        // The pointer is lent for the serialization alone and cleared straight after, because the
        // index does not own the object and must not refer to it later.
        index_->caller_object_ = caller_object;
        vellumcrest_serializer serializer(&buffer);
        serializer.serialize(index_.get());
        index_->caller_object_ = nullptr;
        if (const int error = fs_.write_at(file, 0, buffer.data(), buffer.used_length()))
            fatal(kFunction, failed("write file", error));
    }
    // Flushed before the rename, so that the final name cannot reach the disk ahead of the
    // contents.
    if (const int error = fs_.sync(file))
        fatal(kFunction, failed("flush file", error));
    file.close();
    // Passes false, unlike the rename in install_compacted: open_index has already deleted the
    // previous saved index, so none is expected under this name.
    if (const int error = fs_.rename(temp_name, companion(vc::storage::kIndex), false))
        fatal(kFunction, failed("move file", error));
    fatal_if(sync_folder(kFunction));
    index_.reset();
}

// Walks the blocks from the start of the file and derives the whole index from their words. For
// payloads of 20 live, 10 free and 12 live, blocks start at 0, 24 and 38 and end at 54, giving 32
// record bytes and 10 free bytes. Passing compacted refuses any free block; passing a checksum
// makes it read the payloads as well. out is filled only on success.
vc::Status vellumcrest_datastore::build_index(const vc::platform::File& file, std::unique_ptr<index>& out,
                                              const char* function, bool compacted,
                                              std::optional<std::uint32_t> checksum)
{
    out.reset();
    std::uint64_t size = 0;
    if (const int error = fs_.size(file, size))
        return refusal(function, failed("get file size", error));
    auto built = std::make_unique<index>();
    built->end_of_data_ = size;
    // Numbering begins above 1, in line with is_sound, which refuses record numbers below 2.
    built->counter_ = 1;

    vc::storage::sequential_reader reader(fs_, file, 0, size);
    std::vector<std::uint8_t> work;
    if (checksum)
        work.resize(kReadBufferSize);
    std::uint32_t running = 1;
    while (reader.position() < size) {
        // Taken before the word is read, because the index stores the offset of the word and not
        // of the payload.
        const std::uint64_t position = reader.position();
        std::uint8_t header[4];
        // Ending inside a word means the blocks do not fit the file: with 10 bytes and a word due
        // at 8, only 2 bytes remain, and the scan is refused.
        if (const int error = reader.read(header, sizeof header))
            return refusal(function, error == vc::storage::kEndOfFile ? "invalid data"
                                                                      : vc::storage::read_failed(error));
        const std::uint32_t word = vc::load_le32(header);
        const std::uint32_t payload = word & ~kFreeBit;
        // The word is already consumed, so this is the room left for the payload. In a file of 100
        // bytes, a word at 60 allows a payload of up to 36; 37 is refused. This also keeps the
        // skip below within the file.
        if (size - reader.position() < payload)
            return refusal(function, "invalid data");
        if ((word & kFreeBit) != 0) {
            if (compacted)
                return refusal(function, "invalid data");
            built->add_freespace_data(position, payload);
        } else {
            // The record limit applies to live blocks alone; a free block may be larger.
            if (payload > kMaxRecordSize)
                return refusal(function, "invalid data");
            built->add_record_data(built->get_next_record_number(), position, payload);
        }
        // Word and payload are summed in file order, as compact wrote them. Adler-32 carries its
        // state along, so it does not matter that the pieces here are cut differently from the
        // write buffer's.
        if (checksum) {
            running = static_cast<std::uint32_t>(adler32(running, header, sizeof header));
            for (std::uint32_t left = payload; left > 0;) {
                const std::uint32_t piece = std::min<std::uint32_t>(left, kReadBufferSize);
                if (const int error = reader.read(work.data(), piece))
                    return refusal(function, vc::storage::read_failed(error));
                running = static_cast<std::uint32_t>(adler32(running, work.data(), piece));
                left -= piece;
            }
        } else if (const int error = reader.skip(payload)) {
            return refusal(function, "invalid data");
        }
    }
    if (reader.position() != size)
        return refusal(function, "invalid data");
    // Catches a copy whose block words still parse but whose payload bytes differ from those
    // written.
    if (checksum && running != *checksum)
        return refusal(function, "compacted copy does not match");
    out = std::move(built);
    return vc::Status::ok();
}
