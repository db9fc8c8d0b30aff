#pragma once
// The documents area's session state (class tag 0x10006, version 6 only),
// stored by the engine as local persistent state kind 1: which documents
// have a work file and whether each is checked out, which version uploads
// are pending, the batch imports, backup walks and download walks in
// progress, the inter-office copy jobs being received, the current filter,
// and (written only at session end) a cache of the filter contents. The
// documents controller owns exactly one per session.
//
// Stored form (fields after the class header; map entries by ascending id,
// which readers do not rely on):
//   1 work records    u32 varint count; per record: object id (u64 varint),
//                     version (u32 varint), file name (string, tokenised),
//                     secure delete after upload, keep locked after upload,
//                     third upload option, upload active, locked (bool each),
//                     checksum list (u32 varint list), file iterator id,
//                     backup job id, copy job id (u64 varint each)
//   2 upload records  the same
//   3 file iterator counter (u64 varint)
//   4 file iterators  u32 varint count; per iterator: id (u64 varint), the
//                     iterator as an owned object (tag 0x10011, its version,
//                     its fields), its DocumentCreateSettings
//   5 download iterator counter (u64 varint)
//   6 download iterators  u32 varint count; per iterator: id (u64 varint),
//                     document ids (u64 varint list)
//   7 cache present (bool); when 1: first and second marker (signed64 as u64
//                     varint), folder path count (signed32 as u32 varint),
//                     each path (string list), folder filter ids (u32 varint
//                     list), filter entry count (u32 varint), per entry the
//                     filter id (u32 varint) and object ids (u64 varint
//                     list); then the cached document ids and the cached
//                     enable words (u64 varint list each)
//   8 copy jobs       u32 varint count; per job: id (u64 varint), master
//                     folder (string), document index, version index (u32
//                     varint of the signed value each), created document id
//                     (u64 varint), DocumentCreateSettings
//   9 current filter (u32 varint)
// The cache is written only while cache valid is set; reading leaves cache
// valid false. Upload progress, the session ports, the store flags and the
// copy jobs' loaded packages are not stored.
//
// Paths: a file name inside the user's temporary or working folder is
// stored as "$*temp*$\" or "$*work*$\" followed by the rest of the path as
// the file system spells it (temp is tried first; the prefix test is
// byte-exact; a path equal to the folder stays as it is), and handed out
// expanded with the folder of the moment. Each expansion asks for the folder
// (and makes it); while a KeptFolders lives, each folder is asked for once.
//
// Storing: every change asks for a store. Stores asked within one turn of
// the user-interface event loop become one write when the loop resumes;
// FlushStore writes at once, and the request queue flushes a pending write
// before it sends its next request (a resumed walk relies on its stored
// position being on disk first). A store the engine refuses never ends the
// process: it is logged, stays pending for the next store and the session
// end, and the user is told once. After the session is no longer ready a
// store is skipped (the session end stored the state).
//
// Refused on reading (the serializer's exception; the session start fails
// as for damaged data): a class version other than 6, an id 0 in any map, a
// copy job twice, a folder filter id list of another length than the folder
// paths, an iterator of another class or version, a count beyond the
// stored bytes.
//
// Fatal (the controller's own broken invariants), naming the operation: a
// missing record given to a setter, reference getter or remover; writing an
// entry whose key is not its id or is 0, or entry counts that differ; a
// folder of the session without a trailing "/"; an incomplete copy job.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/components/event_loop/once_per_turn.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"
#include "ui/documents/state/document_create_settings.h"
#include "ui/documents/state/owned_records.h"
#include "ui/shell/actions/pending_store_writer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Prompter;

namespace vc::shell {
class EnginePort;
}

namespace vc::documents {
class DocStateFolders;
class SharedChecksumList;
class WorkFileChecker;

// What the state reaches while a session runs; everything outlives the state
// or the next SetSessionInfo.
struct DocStateSession
{
    vc::shell::EnginePort& engine;
    DocStateFolders& folders;
    WorkFileChecker& checker;
    Prompter& prompter;
};
} // namespace vc::documents

class CDocState : public vellumcrest_serialized_object, public vc::shell::PendingStoreWriter
{
public:
    static constexpr std::uint32_t kClassTag = 0x10006;
    static constexpr std::uint32_t kMinimumClassVersion = 6;
    static constexpr std::uint32_t kClassVersion = 6;
    static constexpr std::int32_t kStateKind = 1;
    static constexpr std::uint32_t kDefaultFilter = 101;
    static constexpr const char* kTempToken = "$*temp*$\\";
    static constexpr const char* kWorkToken = "$*work*$\\";

    // A work record or an upload record; each kind uses its own fields.
    struct DocStateInfo
    {
        std::int64_t object_id = 0;
        // Work: the version the file was written from. Upload: the version uploaded.
        std::uint32_t version = 0;
        // Tokenised.
        std::string file_name;
        bool secure_delete_after_upload = false;
        bool keep_locked_after_upload = false;
        bool third_upload_option = false;
        // True while the upload runs; false after it was aborted (to resume).
        bool upload_active = false;
        // Checked out by this user: the work file may be edited.
        bool locked = false;
        // Empty: the file is known to be changed.
        std::vector<std::uint32_t> checksums;
        std::int64_t backup_job_id = 0;
        std::int64_t file_iterator_id = 0;
        // Not stored; -1.0 until a fraction was reported.
        double progress = -1.0;
        std::int64_t copy_job_id = 0;
        // Upload: the list its stream rebuilds for the work record. Not
        // stored; null when the document had no work record at queuing.
        std::shared_ptr<vc::documents::SharedChecksumList> upload_checksums;
    };

    struct FileIteratorInfo
    {
        std::unique_ptr<VellumcrestFileIterator> iterator;
        std::unique_ptr<DocumentCreateSettings> settings;
    };

    // The documents still to be downloaded, in the order given.
    struct DownloadIteratorInfo
    {
        std::vector<std::int64_t> document_ids;
    };

    // An inter-office copy job being received.
    struct CopyJobState
    {
        std::int64_t job_id = 0;
        // Holds "documents.dat" and its version files.
        std::string master_folder;
        std::int32_t document_index = -1;
        std::int32_t version_index = -1;
        std::int64_t created_document_id = 0;
        std::unique_ptr<DocumentCreateSettings> settings;
        // Not stored: null until LoadCopyJobMasterObjects.
        std::unique_ptr<VellumcrestInterOfficeDocuments> master_objects;
    };

    // The filter contents at the last session end.
    struct CachedFilters
    {
        struct CachedFilterInfo
        {
            std::uint32_t filter_id = 0;
            std::vector<std::int64_t> object_ids;
        };

        // The server's change markers when the cache was built; the next
        // session uses the cache only when both still match.
        std::int64_t first_marker = 0;
        std::int64_t second_marker = 0;
        // Every document folder path, as its folder names.
        std::vector<std::vector<std::string>> folder_paths;
        // The folder filter id of each path, at the same index.
        std::vector<std::uint32_t> folder_filter_ids;
        std::vector<std::unique_ptr<CachedFilterInfo>> filters;
    };

    // Document ids and, at the same index, the document's command-enable word.
    struct CachedEnableWords
    {
        std::vector<std::int64_t> document_ids;
        std::vector<std::uint64_t> enable_words;
    };

    // What GetUploadInfo answers (the file name expanded).
    struct UploadInfo
    {
        std::uint32_t version = 0;
        std::string source_file;
        bool keep_locked_after_upload = false;
        bool secure_delete_after_upload = false;
        bool third_upload_option = false;
        bool active = false;
        std::int64_t file_iterator_id = 0;
        std::int64_t backup_job_id = 0;
        std::int64_t copy_job_id = 0;
    };

    CDocState();
    CDocState(const CDocState&) = delete;
    CDocState& operator=(const CDocState&) = delete;
    // Writes a pending store first.
    ~CDocState() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // --- life cycle and storing ---
    // Remembers the session's ports, then checks that the user root,
    // temporary, working and copy folders each end in "/" (fatal otherwise;
    // one that could not be made, answered empty, is only logged).
    void SetSessionInfo(const vc::documents::DocStateSession& session);
    // Asks for a store: marks it pending while storing is suspended, else
    // writes it when the event loop resumes (or now, without coalescing).
    void Store();
    // Writes a pending store now.
    void FlushStore();
    // The request queue's call before it sends a request: FlushStore.
    void WritePendingStore() override { FlushStore(); }
    // Whether a write is still owed to the engine (asked, refused or suspended).
    bool IsWritePending() const { return write_due_ || store_pending_; }
    // False writes every store at once, as each change asks for it.
    void SetStoreCoalescing(bool coalesce) { coalesce_ = coalesce; }
    // While suspended, Store only marks a store pending; resuming does not
    // store by itself (callers store when IsStorePending).
    void SetStoringSuspended(bool suspended) { storing_suspended_ = suspended; }
    bool IsStoringSuspended() const { return storing_suspended_; }
    bool IsStorePending() const { return store_pending_; }
    // Writes made to the engine, and refused ones, since construction.
    std::uint64_t GetWriteCount() const { return write_count_; }

    // --- path tokens ---
    // While one lives, the temporary and working folders are asked for (and
    // so made) once and the answers kept: a batch that expands or tokenizes
    // the paths of many records does not make the folders again for each.
    // The outermost one forgets the answers when it ends. None should live
    // while the event loop runs (a question to the user): whatever runs
    // meanwhile would get the kept answers instead of folders made anew.
    class KeptFolders
    {
    public:
        explicit KeptFolders(const CDocState& state);
        ~KeptFolders();
        KeptFolders(const KeptFolders&) = delete;
        KeptFolders& operator=(const KeptFolders&) = delete;

    private:
        const CDocState& state_;
    };

    bool TokenizeTempPath(const std::string& path, std::string& out) const;
    bool TokenizeWorkPath(const std::string& path, std::string& out) const;
    bool IsInWorkFolder(const std::string& path) const;
    bool ExpandPath(std::string& path) const;

    // --- work records ---
    void AddWork(std::int64_t object_id, std::uint32_t version, bool locked, const std::string& file_name,
                 const std::vector<std::uint32_t>& checksums);
    bool GetWorkInfo(std::int64_t object_id, std::uint32_t& version, bool& locked,
                     std::string& file_name) const;
    bool GetWorkLocked(std::int64_t object_id, bool& locked) const;
    bool GetWorkFilename(std::int64_t object_id, std::string& file_name) const;
    bool HasWork(std::int64_t object_id) const;
    void GetWorkFiles(bool locked, std::vector<std::int64_t>& ids,
                      std::vector<std::string>* file_names = nullptr) const;
    void SetWorkLocked(std::int64_t object_id, bool locked);
    void SetWorkFilename(std::int64_t object_id, const std::string& file_name);
    void SetWorkVersionID(std::int64_t object_id, std::uint32_t version);
    // For the caller to fill.
    std::vector<std::uint32_t>& GetWorkChecksum(std::int64_t object_id);
    void RemoveWork(std::int64_t object_id);
    void RemoveWork(const std::vector<std::int64_t>& object_ids);
    bool IsWorkFileChanged(std::int64_t object_id, bool& cancelled);
    void CheckWorkFilesChanged(const std::vector<std::int64_t>& object_ids, std::vector<bool>& changed,
                               bool& cancelled, std::vector<bool>* delta_candidates = nullptr);
    // As CheckWorkFilesChanged, but a file found changed is not recorded as
    // such: the state stays as it is (and is not stored again), as a state
    // about to be dropped needs.
    void FindChangedWorkFiles(const std::vector<std::int64_t>& object_ids, std::vector<bool>& changed,
                              bool& cancelled) const;

    // --- upload records ---
    void AddUpload(std::int64_t object_id, std::uint32_t version, const std::string& source_file,
                   bool keep_locked_after_upload, bool secure_delete_after_upload, bool third_upload_option,
                   std::int64_t file_iterator_id, std::int64_t backup_job_id, std::int64_t copy_job_id);
    // The record of an upload that a restart rebuilds from what is stored
    // (a batch import's first upload, queued to run at once: its document
    // exists without a complete version): it reaches the stored state with
    // the next store instead of costing one of its own.
    void AddUploadWithoutStore(std::int64_t object_id, std::uint32_t version, const std::string& source_file,
                               bool keep_locked_after_upload, bool secure_delete_after_upload,
                               bool third_upload_option, std::int64_t file_iterator_id);
    bool GetUploadInfo(std::int64_t object_id, UploadInfo& info) const;
    void SetUploadActive(std::int64_t object_id, bool active);
    // Does not store: progress lives in memory only.
    void SetUploadProgress(std::int64_t object_id, double progress);
    bool GetUploadProgress(std::int64_t object_id, double& progress) const;
    bool IsUploading(std::int64_t object_id) const;
    void GetUploads(std::vector<std::int64_t>& ids, std::vector<std::string>& source_files) const;
    // The checksum list the upload's stream shares with the record (not
    // stored); null when none or no record.
    void SetUploadChecksums(std::int64_t object_id,
                            std::shared_ptr<vc::documents::SharedChecksumList> checksums);
    std::shared_ptr<vc::documents::SharedChecksumList> GetUploadChecksums(std::int64_t object_id) const;
    void RemoveUpload(std::int64_t object_id);
    bool RemoveFromAllStates(const std::vector<std::int64_t>& object_ids);

    // --- file iterators ---
    // Takes both (empty settings when none).
    std::int64_t AddFileIterator(std::unique_ptr<VellumcrestFileIterator> iterator,
                                 std::unique_ptr<DocumentCreateSettings> settings = nullptr);
    // Both stay the state's.
    void GetFileIteratorInfo(std::int64_t id, VellumcrestFileIterator*& iterator,
                             DocumentCreateSettings*& settings) const;
    void FileIteratorChanged(std::int64_t id);
    void RemoveFileIteratorInfo(std::int64_t id);
    void GetFileIteratorIDs(std::vector<std::int64_t>& ids) const;
    void GetFileIteratorPaths(std::vector<std::string>& paths) const;

    // --- download iterators ---
    std::int64_t AddDownloadIterator(const std::vector<std::int64_t>& document_ids);
    // For the caller to change.
    std::vector<std::int64_t>& GetDownloadIteratorInfo(std::int64_t id);
    void RemoveDownloadIteratorInfo(std::int64_t id);
    void GetDownloadIteratorIDs(std::vector<std::int64_t>& ids) const;
    bool IsInDownloadIterator(std::int64_t document_id, bool head_only) const;

    // --- copy jobs ---
    std::int64_t AddCopyJob(const std::string& master_folder,
                            std::unique_ptr<VellumcrestInterOfficeDocuments> master_objects,
                            std::unique_ptr<DocumentCreateSettings> settings);
    void GetCopyJobIDs(std::vector<std::int64_t>& ids) const;
    bool LoadCopyJobMasterObjects();
    // The package and the settings stay the state's.
    void GetCopyJobInfo(std::int64_t id, std::string& master_folder,
                        VellumcrestInterOfficeDocuments*& master_objects, DocumentCreateSettings*& settings,
                        std::int32_t& document_index, std::int32_t& version_index,
                        std::int64_t& created_document_id) const;
    void UpdateCopyJobInfo(std::int64_t id, std::int32_t document_index, std::int32_t version_index);
    void SetCopyJobDocID(std::int64_t id, std::int64_t document_id);
    void RemoveCopyJob(std::int64_t id);

    // --- read and written directly by the controller ---
    std::uint32_t GetCurrentFilter() const { return current_filter_; }
    void SetCurrentFilter(std::uint32_t filter) { current_filter_ = filter; }
    bool IsCacheValid() const { return cache_valid_; }
    void SetCacheValid(bool valid) { cache_valid_ = valid; }
    CachedFilters& GetFilterCache() { return *filter_cache_; }
    const CachedFilters& GetFilterCache() const { return *filter_cache_; }
    CachedEnableWords& GetCachedEnableWords() { return *enable_words_; }
    const CachedEnableWords& GetCachedEnableWords() const { return *enable_words_; }

    // --- inspection ---
    int GetWorkCount() const { return works_.Count(); }
    int GetUploadCount() const { return uploads_.Count(); }
    int GetFileIteratorCount() const { return file_iterators_.Count(); }
    int GetDownloadIteratorCount() const { return download_iterators_.Count(); }
    int GetCopyJobCount() const { return copy_jobs_.Count(); }
    std::uint32_t GetWorkBucketCount() const { return works_.BucketCount(); }
    std::uint32_t GetUploadBucketCount() const { return uploads_.BucketCount(); }
    std::uint64_t GetFileIteratorCounter() const { return file_iterator_counter_; }
    std::uint64_t GetDownloadIteratorCounter() const { return download_iterator_counter_; }

private:
    using Records = vc::documents::OwnedRecords<DocStateInfo>;

    DocStateInfo& Work(std::int64_t object_id, const char* function) const;
    DocStateInfo& Upload(std::int64_t object_id, const char* function) const;
    CopyJobState& CopyJob(std::int64_t id, const char* function) const;
    std::string Tokenize(const std::string& path) const;
    std::string Expanded(const std::string& stored) const;
    // The change check of CheckWorkFilesChanged without its record; judged:
    // the positions of the files the checker read and judged. False when
    // the check did not complete (killed, stopped or failed): the flags of
    // the entries present then say changed.
    bool RunWorkFileCheck(const std::vector<std::int64_t>& object_ids, std::vector<bool>& changed,
                          bool& cancelled, std::vector<bool>* delta_candidates,
                          std::vector<std::size_t>& judged) const;
    enum class SessionFolder { Temp, Work };
    std::string Folder(SessionFolder folder) const;
    void RemoveWorks(const std::vector<std::int64_t>& object_ids);

    // Storing.
    // The write Store asked for, when the event loop resumes.
    void WriteForTurn();
    void WriteNow();
    void ReportRefusedStore();

    // The stored form.
    void Write(vellumcrest_serializer& serializer);
    void Read(vellumcrest_serializer& serializer);
    void WriteRecords(vellumcrest_serializer& serializer, const Records& records);
    void ReadRecords(vellumcrest_serializer& serializer, Records& records);
    void WriteCache(vellumcrest_serializer& serializer);
    void ReadCache(vellumcrest_serializer& serializer);

    // Not owned; set by SetSessionInfo.
    vc::shell::EnginePort* engine_ = nullptr;
    vc::documents::DocStateFolders* folders_ = nullptr;
    vc::documents::WorkFileChecker* checker_ = nullptr;
    Prompter* prompter_ = nullptr;
    // The folders as asked while a KeptFolders lives.
    mutable int kept_folder_scopes_ = 0;
    mutable std::optional<std::string> kept_temp_folder_;
    mutable std::optional<std::string> kept_work_folder_;

    Records works_;
    Records uploads_;
    vc::documents::OwnedRecords<FileIteratorInfo> file_iterators_;
    std::uint64_t file_iterator_counter_ = 0;
    vc::documents::OwnedRecords<DownloadIteratorInfo> download_iterators_;
    std::uint64_t download_iterator_counter_ = 0;
    bool cache_valid_ = false;
    bool storing_suspended_ = false;
    bool store_pending_ = false;
    std::unique_ptr<CachedFilters> filter_cache_;
    std::unique_ptr<CachedEnableWords> enable_words_;
    std::uint32_t current_filter_ = kDefaultFilter;
    vc::documents::OwnedRecords<CopyJobState> copy_jobs_;

    // Coalescing: a write is owed and, when scheduled, runs from the event loop.
    bool coalesce_ = true;
    bool write_due_ = false;
    bool refusal_shown_ = false;
    std::uint64_t write_count_ = 0;
    // A state gone before the event loop resumes is not written.
    OncePerTurn write_turn_{[this] { WriteForTurn(); }};
};
