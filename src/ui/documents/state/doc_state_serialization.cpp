// The stored form of the document state (see doc_state.h for the layout).
// Writing checks the state's own invariants (fatal); reading refuses damaged
// data with the serializer's exception and never ends the process.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/documents/state/doc_state.h"

namespace {

// Names the operation in the fatal errors of writing and in the refusals of reading alike; a
// refusal adds a reason after it, a fatal error carries the name alone.
constexpr const char* kBufferize = "CDocState::bufferize";

// The fewest bytes an entry of each kind takes, so that a count beyond the
// stored bytes is refused before anything is allocated for it.
constexpr std::uint32_t kRecordBytesAtLeast = 13;      // ids, version, string header, flags, list count
constexpr std::uint32_t kFileIteratorBytesAtLeast = 6; // id, class header, settings
constexpr std::uint32_t kDownloadBytesAtLeast = 2;     // id, list count
constexpr std::uint32_t kCopyJobBytesAtLeast = 8;      // id, folder, indices, created id, settings
constexpr std::uint32_t kPathBytesAtLeast = 1;
// The filter id and the count of its object id list take at least one byte each, so 10 bytes left
// admit at most 5 filters.
constexpr std::uint32_t kFilterBytesAtLeast = 2;

// Reads a count and refuses it when the bytes left cannot hold that many entries of the least
// size. Dividing the bytes left, instead of multiplying the count, keeps a huge count from
// overflowing the test. With 30 bytes left and 13 per record, 30 / 13 gives 2, so a count of 3 is
// refused. A count of 0 passes even at the end of the buffer.
std::uint32_t ReadCount(vellumcrest_serializer& serializer, std::uint32_t bytes_each, const char* what)
{
    const std::uint32_t count = serializer.read_varint32();
    if (count > serializer.buffer()->remaining() / bytes_each) {
        const std::string reason = std::string(kBufferize) + ": more " + what + " than stored bytes";
        vellumcrest_serializer::fail(reason.c_str());
    }
    return count;
}

// For damaged data found while reading. It must not be used for the state's own broken invariants,
// which go to VC_FATAL while writing.
[[noreturn]] void Refuse(const char* reason)
{
    const std::string text = std::string(kBufferize) + ": " + reason;
    vellumcrest_serializer::fail(text.c_str());
}

} // namespace

// One field list serves both directions, so reading and writing cannot drift apart. The order is
// the stored form: moving, adding or dropping a field shifts everything after it in both file
// iterators and copy jobs, which embed these settings without a header or length of their own.
void DocumentCreateSettings::Bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(name);
    serializer.bufferize(folders);
    serializer.bufferize(status);
    serializer.bufferize(description);
    serializer.bufferize(first_version_description);
    serializer.bufferize(request_read_receipt);
    // The cast hands the list over as its serialized base class, so it is stored as a nested
    // object and not as a plain field.
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(share_list));
    serializer.bufferize(users_stamp);
    serializer.bufferize(keep_locked_after_upload);
    serializer.bufferize(third_upload_option);
    serializer.bufferize(secure_delete_source_files);
}

// Write and Read are separate walks over the same layout, so a change to one needs the matching
// change in the other.
void CDocState::bufferize(vellumcrest_serializer& serializer)
{
    if (serializer.is_writing())
        Write(serializer);
    else
        Read(serializer);
}

namespace {

// Shared by work and upload records and by both directions. The iterator id goes before the backup
// job id, the reverse of their declaration in the struct, and this order is the one that counts.
// Progress and the shared upload checksums are left out, so a record read back has -1.0 and null
// there.
void BufferizeRecord(vellumcrest_serializer& serializer, CDocState::DocStateInfo& record)
{
    serializer.bufferize(record.object_id);
    serializer.bufferize(record.version);
    serializer.bufferize(record.file_name);
    serializer.bufferize(record.secure_delete_after_upload);
    serializer.bufferize(record.keep_locked_after_upload);
    serializer.bufferize(record.third_upload_option);
    serializer.bufferize(record.upload_active);
    serializer.bufferize(record.locked);
    serializer.bufferize(record.checksums);
    serializer.bufferize(record.file_iterator_id);
    serializer.bufferize(record.backup_job_id);
    serializer.bufferize(record.copy_job_id);
}

} // namespace

// --- writing ----------------------------------------------------------------

void CDocState::WriteRecords(vellumcrest_serializer& serializer, const Records& records)
{
    // The count is written before the walk and cannot be corrected afterwards, which is why the
    // entries are counted again below.
    const int count = records.Count();
    serializer.write_varint32(static_cast<std::uint32_t>(count));
    int walked = 0;
    // Only the record's own id is stored, not the map key. Reading files the record under that id,
    // so a key that differs would silently move the record to another place.
    records.ForEachInIdOrder([&](std::int64_t key, DocStateInfo* record) {
        if (key == 0 || key != record->object_id)
            VC_FATAL(kBufferize);
        BufferizeRecord(serializer, *record);
        ++walked;
    });
    // With a count of 3 but only 2 records written, the reader would take the bytes of the next
    // section for the third record.
    if (walked != count)
        VC_FATAL(kBufferize);
}

// Expects both cache objects to exist; Write tests them before it calls.
void CDocState::WriteCache(vellumcrest_serializer& serializer)
{
    CachedFilters& cache = *filter_cache_;
    CachedEnableWords& words = *enable_words_;
    // Lists of unequal lengths could not be read back.
    if (cache.folder_filter_ids.size() != cache.folder_paths.size() ||
        words.document_ids.size() != words.enable_words.size())
        VC_FATAL(kBufferize);
    serializer.bufferize(cache.first_marker);
    serializer.bufferize(cache.second_marker);
    // A signed local, matching the signed count that ReadCache takes and tests for negative
    // values.
    auto path_count = static_cast<std::int32_t>(cache.folder_paths.size());
    serializer.bufferize(path_count);
    for (std::vector<std::string>& path : cache.folder_paths)
        serializer.bufferize(path);
    serializer.bufferize(cache.folder_filter_ids);
    serializer.write_varint32(static_cast<std::uint32_t>(cache.filters.size()));
    for (const std::unique_ptr<CachedFilters::CachedFilterInfo>& entry : cache.filters) {
        if (!entry)
            VC_FATAL(kBufferize);
        serializer.bufferize(entry->filter_id);
        serializer.bufferize(entry->object_ids);
    }
    serializer.bufferize(words.document_ids);
    serializer.bufferize(words.enable_words);
}

// The sections follow each other without markers or lengths, so a reader finds each one only by
// having consumed the one before it exactly.
void CDocState::Write(vellumcrest_serializer& serializer)
{
    WriteRecords(serializer, works_);
    WriteRecords(serializer, uploads_);

    // The counter is stored for itself, even when no iterators are left, and is not derived from
    // the ids of the entries.
    serializer.write_varint64(file_iterator_counter_);
    serializer.write_varint32(static_cast<std::uint32_t>(file_iterators_.Count()));
    file_iterators_.ForEachInIdOrder([&](std::int64_t id, FileIteratorInfo* info) {
        // The settings are dereferenced below and have no presence flag in the stored form, so an
        // entry must own settings even when they are empty.
        if (id == 0 || !info->settings)
            VC_FATAL(kBufferize);
        serializer.write_varint64(static_cast<std::uint64_t>(id));
        // An entry without its iterator is the serializer's fatal error.
        serializer.bufferize(info->iterator);
        info->settings->Bufferize(serializer);
    });

    serializer.write_varint64(download_iterator_counter_);
    serializer.write_varint32(static_cast<std::uint32_t>(download_iterators_.Count()));
    // An empty document list is accepted and stored as an entry with a list count of 0.
    download_iterators_.ForEachInIdOrder([&](std::int64_t id, DownloadIteratorInfo* info) {
        if (id == 0)
            VC_FATAL(kBufferize);
        serializer.write_varint64(static_cast<std::uint64_t>(id));
        serializer.bufferize(info->document_ids);
    });

    // When any of the three is missing, a single false is stored and the copy jobs follow
    // directly. Cache contents still in memory are then simply not written.
    bool cache_present = cache_valid_ && filter_cache_ && enable_words_;
    serializer.bufferize(cache_present);
    if (cache_present)
        WriteCache(serializer);

    serializer.write_varint32(static_cast<std::uint32_t>(copy_jobs_.Count()));
    // The loaded package is not part of the entry, so a job without master objects is written like
    // any other.
    copy_jobs_.ForEachInIdOrder([&](std::int64_t id, CopyJobState* job) {
        if (id == 0 || id != job->job_id || !job->settings)
            VC_FATAL(kBufferize);
        serializer.bufferize(job->job_id);
        serializer.bufferize(job->master_folder);
        // Both indices are signed and start at -1, which the stored form carries as the unsigned
        // value 4294967295.
        serializer.bufferize(job->document_index);
        serializer.bufferize(job->version_index);
        serializer.bufferize(job->created_document_id);
        job->settings->Bufferize(serializer);
    });

    serializer.bufferize(current_filter_);
}

// --- reading ----------------------------------------------------------------

void CDocState::ReadRecords(vellumcrest_serializer& serializer, Records& records)
{
    // Reading replaces the records held so far; it does not merge with them.
    records.Clear();
    const std::uint32_t count = ReadCount(serializer, kRecordBytesAtLeast, "records");
    // Comes after ReadCount has bounded the count, so a damaged count cannot ask for a huge table.
    records.SizeFor(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<DocStateInfo>();
        BufferizeRecord(serializer, *record);
        if (record->object_id == 0)
            Refuse("a record of id 0");
        // The id is copied out first because the order in which arguments are evaluated is
        // unspecified: reading it beside the move in one call could go through a pointer already
        // emptied.
        const std::int64_t id = record->object_id;
        records.Put(id, std::move(record));
    }
}

void CDocState::ReadCache(vellumcrest_serializer& serializer)
{
    // Read aside and then swapped in, so a refused cache leaves nothing half-read.
    CachedFilters cache;
    // Held apart like the filter cache, because the length test on the enable words comes last and
    // both caches must be replaced together or not at all.
    CachedEnableWords words;
    serializer.bufferize(cache.first_marker);
    serializer.bufferize(cache.second_marker);
    std::int32_t path_count = 0;
    serializer.bufferize(path_count);
    // This count is signed and so does not go through ReadCount. At one byte per path, a count of
    // 5 with 3 bytes left is refused before the resize below allocates anything.
    if (path_count < 0 ||
        static_cast<std::uint32_t>(path_count) > serializer.buffer()->remaining() / kPathBytesAtLeast)
        Refuse("a folder path count beyond the stored bytes");
    cache.folder_paths.resize(static_cast<std::size_t>(path_count));
    for (std::vector<std::string>& path : cache.folder_paths)
        serializer.bufferize(path);
    serializer.bufferize(cache.folder_filter_ids);
    // A path and its filter id belong together by index alone, so lists of unequal length cannot
    // be matched up.
    if (cache.folder_filter_ids.size() != cache.folder_paths.size())
        Refuse("folder filter ids and folder paths differ in number");
    const std::uint32_t filter_count = ReadCount(serializer, kFilterBytesAtLeast, "cached filters");
    cache.filters.reserve(filter_count);
    for (std::uint32_t i = 0; i < filter_count; ++i) {
        auto entry = std::make_unique<CachedFilters::CachedFilterInfo>();
        serializer.bufferize(entry->filter_id);
        serializer.bufferize(entry->object_ids);
        cache.filters.push_back(std::move(entry));
    }
    serializer.bufferize(words.document_ids);
    serializer.bufferize(words.enable_words);
    if (words.document_ids.size() != words.enable_words.size())
        Refuse("cached document ids and enable words differ in number");
    *filter_cache_ = std::move(cache);
    *enable_words_ = std::move(words);
}

// Fills the members section by section, so an exception midway leaves the earlier sections
// replaced and the later ones as they were. A state whose reading was refused must therefore be
// dropped, not used.
void CDocState::Read(vellumcrest_serializer& serializer)
{
    ReadRecords(serializer, works_);
    ReadRecords(serializer, uploads_);

    file_iterator_counter_ = serializer.read_varint64();
    file_iterators_.Clear();
    const std::uint32_t iterator_count = ReadCount(serializer, kFileIteratorBytesAtLeast, "file iterators");
    file_iterators_.SizeFor(iterator_count);
    for (std::uint32_t i = 0; i < iterator_count; ++i) {
        // Undoes the cast made in Write: a negative id goes out as a large unsigned number and
        // comes back as the same negative id.
        const auto id = static_cast<std::int64_t>(serializer.read_varint64());
        if (id == 0)
            Refuse("a file iterator of id 0");
        auto info = std::make_unique<FileIteratorInfo>();
        // The iterator is stored as an owned object with its own class header, so the serializer
        // creates it here, whereas the settings have no header and need an object made beforehand
        // to be read into.
        serializer.bufferize(info->iterator);
        info->settings = std::make_unique<DocumentCreateSettings>();
        info->settings->Bufferize(serializer);
        file_iterators_.Put(id, std::move(info));
    }

    download_iterator_counter_ = serializer.read_varint64();
    download_iterators_.Clear();
    const std::uint32_t download_count = ReadCount(serializer, kDownloadBytesAtLeast, "download iterators");
    download_iterators_.SizeFor(download_count);
    for (std::uint32_t i = 0; i < download_count; ++i) {
        const auto id = static_cast<std::int64_t>(serializer.read_varint64());
        if (id == 0)
            Refuse("a download iterator of id 0");
        auto info = std::make_unique<DownloadIteratorInfo>();
        serializer.bufferize(info->document_ids);
        download_iterators_.Put(id, std::move(info));
    }

    bool cache_present = false;
    serializer.bufferize(cache_present);
    // Without a stored cache, the two cache objects keep what they held before.
    if (cache_present)
        ReadCache(serializer);
    // The cache is written again only after the next session end built it anew.
    cache_valid_ = false;

    copy_jobs_.Clear();
    const std::uint32_t job_count = ReadCount(serializer, kCopyJobBytesAtLeast, "copy jobs");
    copy_jobs_.SizeFor(job_count);
    for (std::uint32_t i = 0; i < job_count; ++i) {
        auto job = std::make_unique<CopyJobState>();
        serializer.bufferize(job->job_id);
        serializer.bufferize(job->master_folder);
        serializer.bufferize(job->document_index);
        serializer.bufferize(job->version_index);
        serializer.bufferize(job->created_document_id);
        job->settings = std::make_unique<DocumentCreateSettings>();
        job->settings->Bufferize(serializer);
        // The id is tested before the job reaches the map, since Contains can tell a duplicate
        // only while this job is not yet in it. Two stored jobs of id 4 are refused at the second.
        if (job->job_id == 0)
            Refuse("a copy job of id 0");
        if (copy_jobs_.Contains(job->job_id))
            Refuse("a copy job stored twice");
        const std::int64_t id = job->job_id;
        copy_jobs_.Put(id, std::move(job));
    }

    // The filter is taken as stored, without a test that it is a known one.
    serializer.bufferize(current_filter_);
}
