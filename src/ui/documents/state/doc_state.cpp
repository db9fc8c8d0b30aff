/*
 * Holds the state of document work for a session: work records and uploads by object id, plus file
 * iterators, download iterators and copy jobs under ids handed out here. File names in work and
 * upload records are turned into token form on the way in and expanded on the way out, so a stored
 * record does not depend on where the session's temp and work folders lie. Changes meant to last
 * end in Store(), which a suspension can collect into one. SetSessionInfo has to come first, since
 * without folders no path is tokenized or expanded.
 */
#include "ui/documents/state/doc_state.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/documents/state/doc_state_folders.h"
#include "ui/documents/transfers/shared_checksum_list.h"

#include <algorithm>

CDocState::CDocState()
    : filter_cache_(std::make_unique<CachedFilters>()), enable_words_(std::make_unique<CachedEnableWords>())
{}

CDocState::~CDocState()
{
    // Only a write already owed; a store asked under a suspension that never
    // ended is written too, since nothing else will.
    if (write_due_ || store_pending_)
        WriteNow();
}

// Keeps only pointers to the session's parts, so they must outlive their use here. Folder answers
// kept from a previous session are dropped, or paths would be tokenized against the old folders.
void CDocState::SetSessionInfo(const vc::documents::DocStateSession& session)
{
    constexpr const char* kFunction = "CDocState::SetSessionInfo";
    engine_ = &session.engine;
    folders_ = &session.folders;
    checker_ = &session.checker;
    prompter_ = &session.prompter;
    kept_temp_folder_.reset();
    kept_work_folder_.reset();
    using Folders = vc::documents::DocStateFolders;
    // Asks for all four folders up front, so that a missing one shows in the log at once and not
    // at the first path that needs it. A folder without a closing slash is fatal because
    // TokenizeBelow compares plain prefixes: "/a/tmp" would also match "/a/tmp2/x".
    for (auto getter : {&Folders::GetUserRootFolder, &Folders::GetTempFolder, &Folders::GetWorkingFolder,
                        &Folders::GetCopyFolder}) {
        const std::string folder = (folders_->*getter)();
        // A folder that could not be made was reported to the user already;
        // paths in it are then stored as they are.
        if (folder.empty())
            LogMessageFormat("%s: a folder of the session is not available", kFunction);
        else if (folder.back() != '/')
            VC_FATAL(kFunction);
    }
}

// --- path tokens ---------------------------------------------------------------

namespace {

// The token test ignores ASCII case, as the tokens are ASCII; a file really
// named like a token is expanded all the same.
bool StartsWithToken(const std::string& path, std::string_view token)
{
    // A path that is the token alone does not count, which fits TokenizeBelow: it never produces a
    // bare token, because it refuses the folder itself.
    if (path.size() <= token.size())
        return false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // Folds only A to Z by hand. The library's tolower depends on the locale and is undefined
        // for negative char values, which UTF-8 bytes can be.
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(path[i]) != fold(token[i]))
            return false;
    }
    return true;
}

// Linux names are case-sensitive, so the folder prefix must match byte for byte.
bool TokenizeBelow(const std::string& folder, std::string_view token, const std::string& path,
                   std::string& out)
{
    // The path must be longer than the folder, so the folder itself stays as it is. An empty
    // folder has to be refused explicitly, as it would be a prefix of every path.
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // The folder's closing slash goes away with the prefix: with folder "/a/tmp/", the path
    // "/a/tmp/x/y.txt" becomes the token followed directly by "x/y.txt". Expansion puts the folder
    // back with its slash.
    out.assign(token);
    out.append(path, folder.size(), std::string::npos);
    return true;
}

} // namespace

// A scope in which each folder is asked for at most once, for loops that expand many paths. Scopes
// may nest, as the state counts them.
CDocState::KeptFolders::KeptFolders(const CDocState& state) : state_(state)
{
    ++state_.kept_folder_scopes_;
}

CDocState::KeptFolders::~KeptFolders()
{
    // Only the last scope to end forgets the answers; an inner one leaves them to the outer.
    // Outside any scope nothing is kept, so a later change of folder is noticed.
    if (--state_.kept_folder_scopes_ > 0)
        return;
    state_.kept_temp_folder_.reset();
    state_.kept_work_folder_.reset();
}

std::string CDocState::Folder(SessionFolder folder) const
{
    // Before SetSessionInfo there is no folder to ask for. The empty answer makes both tokenizing
    // and expanding leave the path alone.
    if (folders_ == nullptr)
        return std::string();
    const auto ask = [&] {
        return folder == SessionFolder::Temp ? folders_->GetTempFolder() : folders_->GetWorkingFolder();
    };
    if (kept_folder_scopes_ == 0)
        return ask();
    // The first request in a scope fills the slot and later ones reuse it. An empty answer is kept
    // as well, so an unavailable folder is not asked for again within the scope.
    std::optional<std::string>& kept = folder == SessionFolder::Temp ? kept_temp_folder_ : kept_work_folder_;
    if (!kept)
        kept = ask();
    return *kept;
}

bool CDocState::TokenizeTempPath(const std::string& path, std::string& out) const
{
    return TokenizeBelow(Folder(SessionFolder::Temp), kTempToken, path, out);
}

bool CDocState::TokenizeWorkPath(const std::string& path, std::string& out) const
{
    return TokenizeBelow(Folder(SessionFolder::Work), kWorkToken, path, out);
}

// Uses the tokenizer as the test, so it follows the same rules: byte-exact prefix, and false for
// the work folder itself or when there is no work folder.
bool CDocState::IsInWorkFolder(const std::string& path) const
{
    std::string discarded;
    return TokenizeWorkPath(path, discarded);
}

// Replaces a leading token in place and tells whether it did. The path is left unchanged, with
// false returned, when it has no token or the token's folder is not available.
bool CDocState::ExpandPath(std::string& path) const
{
    const auto expand = [&](std::string_view token, const std::string& folder) {
        if (folder.empty() || !StartsWithToken(path, token))
            return false;
        path.replace(0, token.size(), folder);
        return true;
    };
    if (StartsWithToken(path, kTempToken))
        return expand(kTempToken, Folder(SessionFolder::Temp));
    if (StartsWithToken(path, kWorkToken))
        return expand(kWorkToken, Folder(SessionFolder::Work));
    return false;
}

// The temp folder is tried first, so it wins for a path that lies below both folders. A path below
// neither is returned unchanged and is stored in full.
std::string CDocState::Tokenize(const std::string& path) const
{
    std::string out;
    if (TokenizeTempPath(path, out) || TokenizeWorkPath(path, out))
        return out;
    return path;
}

// Ignores ExpandPath's result on purpose: a path stored in full comes back as it is, and so does a
// tokenized one whose folder is missing, with the token still in it.
std::string CDocState::Expanded(const std::string& stored) const
{
    std::string path = stored;
    ExpandPath(path);
    return path;
}

// --- work records ----------------------------------------------------------------

CDocState::DocStateInfo& CDocState::Work(std::int64_t object_id, const char* function) const
{
    // For callers that require the record: an unknown id is a fatal error, not a result. Callers
    // that must cope with an unknown id look it up in works_ themselves.
    DocStateInfo* found = works_.Find(object_id);
    if (found == nullptr)
        VC_FATAL(function);
    return *found;
}

// Overwrites version, lock, name and checksums if the document already has a record, so there is
// one work record per object id.
void CDocState::AddWork(std::int64_t object_id, std::uint32_t version, bool locked,
                        const std::string& file_name, const std::vector<std::uint32_t>& checksums)
{
    DocStateInfo& work = works_.FindOrAdd(object_id);
    work.object_id = object_id;
    work.version = version;
    work.locked = locked;
    work.file_name = Tokenize(file_name);
    work.checksums = checksums;
    Store();
}

// On false the output arguments are left untouched, so the caller must not read them.
bool CDocState::GetWorkInfo(std::int64_t object_id, std::uint32_t& version, bool& locked,
                            std::string& file_name) const
{
    const DocStateInfo* work = works_.Find(object_id);
    if (work == nullptr)
        return false;
    version = work->version;
    locked = work->locked;
    file_name = Expanded(work->file_name);
    return true;
}

bool CDocState::GetWorkLocked(std::int64_t object_id, bool& locked) const
{
    const DocStateInfo* work = works_.Find(object_id);
    // Unlike GetWorkInfo, this sets its output even without a record: locked is then false and
    // only the return value tells "not locked" from "not known".
    locked = work != nullptr && work->locked;
    return work != nullptr;
}

bool CDocState::GetWorkFilename(std::int64_t object_id, std::string& file_name) const
{
    const DocStateInfo* work = works_.Find(object_id);
    if (work == nullptr)
        return false;
    file_name = Expanded(work->file_name);
    return true;
}

bool CDocState::HasWork(std::int64_t object_id) const
{
    return works_.Contains(object_id);
}

// Lists the records whose lock state equals the argument, not just the locked ones. The names are
// optional; when asked for, file_names[i] belongs to ids[i].
void CDocState::GetWorkFiles(bool locked, std::vector<std::int64_t>& ids,
                             std::vector<std::string>* file_names) const
{
    ids.clear();
    if (file_names != nullptr)
        file_names->clear();
    // Keeps the folders for the whole loop, so that expanding many names does not ask the session
    // for them once per record.
    const KeptFolders kept(*this);
    works_.ForEach([&](std::int64_t id, const DocStateInfo* work) {
        if (work->locked != locked)
            return;
        ids.push_back(id);
        if (file_names != nullptr)
            file_names->push_back(Expanded(work->file_name));
    });
}

void CDocState::SetWorkLocked(std::int64_t object_id, bool locked)
{
    Work(object_id, "CDocState::SetWorkLocked").locked = locked;
    Store();
}

void CDocState::SetWorkFilename(std::int64_t object_id, const std::string& file_name)
{
    Work(object_id, "CDocState::SetWorkFilename").file_name = Tokenize(file_name);
    Store();
}

void CDocState::SetWorkVersionID(std::int64_t object_id, std::uint32_t version)
{
    DocStateInfo& work = Work(object_id, "CDocState::SetWorkVersionID");
    // An unchanged version asks for no store, so callers may report the same version repeatedly at
    // no cost.
    if (work.version == version)
        return;
    work.version = version;
    Store();
}

// Hands out the record's own list for changing in place. Nothing is stored here, so a change made
// through the reference reaches the stored state only with a later store. The reference must not
// be used after the record is removed.
std::vector<std::uint32_t>& CDocState::GetWorkChecksum(std::int64_t object_id)
{
    return Work(object_id, "CDocState::GetWorkChecksum").checksums;
}

void CDocState::RemoveWork(std::int64_t object_id)
{
    // Called only for its check: removing an id without a record is fatal. The returned reference
    // is not used.
    Work(object_id, "CDocState::RemoveWork");
    works_.Remove(object_id);
    Store();
}

// Removes several records with their stores held back. Every id needs a record, so an id listed
// twice is fatal at its second turn; RemoveFromAllStates is the one that accepts unknown ids.
void CDocState::RemoveWork(const std::vector<std::int64_t>& object_ids)
{
    // Only the outermost suspension ends here; under an outer one the final
    // store below just marks a store pending.
    const bool suspended_here = !storing_suspended_;
    if (suspended_here)
        storing_suspended_ = true;
    for (const std::int64_t id : object_ids)
        RemoveWork(id);
    if (suspended_here) {
        // The suspension must be lifted before Store() is called, or the call would only mark the
        // store pending again.
        storing_suspended_ = false;
        if (store_pending_)
            Store();
    }
    Store();
}

// --- upload records ----------------------------------------------------------------

CDocState::DocStateInfo& CDocState::Upload(std::int64_t object_id, const char* function) const
{
    DocStateInfo* found = uploads_.Find(object_id);
    if (found == nullptr)
        VC_FATAL(function);
    return *found;
}

void CDocState::AddUpload(std::int64_t object_id, std::uint32_t version, const std::string& source_file,
                          bool keep_locked_after_upload, bool secure_delete_after_upload,
                          bool third_upload_option, std::int64_t file_iterator_id, std::int64_t backup_job_id,
                          std::int64_t copy_job_id)
{
    // The shared part clears both job ids, so they have to be set after this call. The Find below
    // cannot fail, as the record was just found or added.
    AddUploadWithoutStore(object_id, version, source_file, keep_locked_after_upload,
                          secure_delete_after_upload, third_upload_option, file_iterator_id);
    DocStateInfo& upload = *uploads_.Find(object_id);
    upload.backup_job_id = backup_job_id;
    upload.copy_job_id = copy_job_id;
    Store();
}

// Leaves the store to the caller, so that several uploads can be added before one store. The
// upload starts active and belongs to no backup or copy job.
void CDocState::AddUploadWithoutStore(std::int64_t object_id, std::uint32_t version,
                                      const std::string& source_file, bool keep_locked_after_upload,
                                      bool secure_delete_after_upload, bool third_upload_option,
                                      std::int64_t file_iterator_id)
{
    DocStateInfo& upload = uploads_.FindOrAdd(object_id);
    upload.object_id = object_id;
    upload.version = version;
    upload.file_name = Tokenize(source_file);
    upload.keep_locked_after_upload = keep_locked_after_upload;
    upload.secure_delete_after_upload = secure_delete_after_upload;
    upload.third_upload_option = third_upload_option;
    upload.file_iterator_id = file_iterator_id;
    upload.backup_job_id = 0;
    upload.copy_job_id = 0;
    upload.upload_active = true;
}

// On false, info is left as it was. The source file is given with its token expanded.
bool CDocState::GetUploadInfo(std::int64_t object_id, UploadInfo& info) const
{
    const DocStateInfo* upload = uploads_.Find(object_id);
    if (upload == nullptr)
        return false;
    info.version = upload->version;
    info.source_file = Expanded(upload->file_name);
    info.keep_locked_after_upload = upload->keep_locked_after_upload;
    info.secure_delete_after_upload = upload->secure_delete_after_upload;
    info.third_upload_option = upload->third_upload_option;
    info.active = upload->upload_active;
    info.file_iterator_id = upload->file_iterator_id;
    info.backup_job_id = upload->backup_job_id;
    info.copy_job_id = upload->copy_job_id;
    return true;
}

void CDocState::SetUploadActive(std::int64_t object_id, bool active)
{
    Upload(object_id, "CDocState::SetUploadActive").upload_active = active;
    Store();
}

// Does not ask for a store, unlike SetUploadActive: progress changes often during a transfer and
// is not worth a write each time.
void CDocState::SetUploadProgress(std::int64_t object_id, double progress)
{
    Upload(object_id, "CDocState::SetUploadProgress").progress = progress;
}

bool CDocState::GetUploadProgress(std::int64_t object_id, double& progress) const
{
    const DocStateInfo* upload = uploads_.Find(object_id);
    // Without an upload the progress is -1.0, which keeps it apart from an upload that stands at
    // 0.
    progress = upload == nullptr ? -1.0 : upload->progress;
    return upload != nullptr;
}

bool CDocState::IsUploading(std::int64_t object_id) const
{
    return uploads_.Contains(object_id);
}

// The two lists run in parallel: source_files[i] is the expanded name of the upload ids[i].
void CDocState::GetUploads(std::vector<std::int64_t>& ids, std::vector<std::string>& source_files) const
{
    ids.clear();
    source_files.clear();
    const KeptFolders kept(*this);
    uploads_.ForEach([&](std::int64_t id, const DocStateInfo* upload) {
        ids.push_back(id);
        source_files.push_back(Expanded(upload->file_name));
    });
}

// The list is shared with its other holders and not copied. Setting it asks for no store.
void CDocState::SetUploadChecksums(std::int64_t object_id,
                                   std::shared_ptr<vc::documents::SharedChecksumList> checksums)
{
    Upload(object_id, "CDocState::SetUploadChecksums").upload_checksums = std::move(checksums);
}

// Answers null both for an unknown upload and for one that has no list yet. The caller shares
// ownership, so the list survives the removal of the upload.
std::shared_ptr<vc::documents::SharedChecksumList> CDocState::GetUploadChecksums(std::int64_t object_id) const
{
    const DocStateInfo* upload = uploads_.Find(object_id);
    return upload == nullptr ? nullptr : upload->upload_checksums;
}

void CDocState::RemoveUpload(std::int64_t object_id)
{
    Upload(object_id, "CDocState::RemoveUpload");
    uploads_.Remove(object_id);
    Store();
}

bool CDocState::RemoveFromAllStates(const std::vector<std::int64_t>& object_ids)
{
    bool removed = false;
    for (const std::int64_t id : object_ids) {
        // Remove has to stand left of the "||". With "removed || works_.Remove(id)" the first
        // success would short-circuit, and all later records would stay.
        removed = works_.Remove(id) || removed;
        removed = uploads_.Remove(id) || removed;
    }
    // Unknown ids are skipped, and a store is asked for only if some record really went.
    if (removed)
        Store();
    return removed;
}

// --- file iterators ----------------------------------------------------------------

namespace {

// The next id of an iterator kind: the counter starts again at 0 when no
// iterator of the kind is stored; 0 is never an id. A stored counter behind
// its own ids (damaged) must not hand out an id in use.
template <class Map> std::int64_t NextIteratorID(std::uint64_t& counter, const Map& map)
{
    // Restarting is harmless, as no stored iterator can clash: with the counter at 7 and an empty
    // map, the next id is 1.
    if (map.IsEmpty())
        counter = 0;
    // Counts at least once, then on past 0 after a wrap and past ids in use. With the counter at 2
    // and ids 3 and 4 stored, the result is 5.
    do
        ++counter;
    while (counter == 0 || map.Contains(static_cast<std::int64_t>(counter)));
    return static_cast<std::int64_t>(counter);
}

} // namespace

// Takes ownership of both objects. An iterator is required, while missing settings are replaced by
// default ones, so the settings pointer given out later is not null for an iterator added here.
std::int64_t CDocState::AddFileIterator(std::unique_ptr<VellumcrestFileIterator> iterator,
                                        std::unique_ptr<DocumentCreateSettings> settings)
{
    if (!iterator)
        VC_FATAL("CDocState::AddFileIterator");
    const std::int64_t id = NextIteratorID(file_iterator_counter_, file_iterators_);
    auto info = std::make_unique<FileIteratorInfo>();
    info->iterator = std::move(iterator);
    info->settings = settings ? std::move(settings) : std::make_unique<DocumentCreateSettings>();
    file_iterators_.Put(id, std::move(info));
    Store();
    return id;
}

// The pointers stay owned by the state and are valid until the iterator is removed. Whoever
// changes the objects through them must call FileIteratorChanged to have the change stored.
void CDocState::GetFileIteratorInfo(std::int64_t id, VellumcrestFileIterator*& iterator,
                                    DocumentCreateSettings*& settings) const
{
    const FileIteratorInfo* info = file_iterators_.Find(id);
    if (info == nullptr)
        VC_FATAL("CDocState::GetFileIteratorInfo");
    iterator = info->iterator.get();
    settings = info->settings.get();
}

// Changes nothing itself; it checks that the iterator still exists and asks for the store that a
// change through the handed-out pointers cannot trigger.
void CDocState::FileIteratorChanged(std::int64_t id)
{
    if (!file_iterators_.Contains(id))
        VC_FATAL("CDocState::FileIteratorChanged");
    Store();
}

void CDocState::RemoveFileIteratorInfo(std::int64_t id)
{
    if (!file_iterators_.Remove(id))
        VC_FATAL("CDocState::RemoveFileIteratorInfo");
    Store();
}

void CDocState::GetFileIteratorIDs(std::vector<std::int64_t>& ids) const
{
    ids.clear();
    file_iterators_.ForEach([&](std::int64_t id, const FileIteratorInfo*) { ids.push_back(id); });
}

void CDocState::GetFileIteratorPaths(std::vector<std::string>& paths) const
{
    paths.clear();
    // Appends the paths of every iterator as the iterators hold them, without token expansion. A
    // path listed by two iterators appears twice.
    file_iterators_.ForEach([&](std::int64_t, const FileIteratorInfo* info) {
        const std::vector<std::string>& listed = info->iterator->GetPaths();
        paths.insert(paths.end(), listed.begin(), listed.end());
    });
}

// --- download iterators ----------------------------------------------------------------

std::int64_t CDocState::AddDownloadIterator(const std::vector<std::int64_t>& document_ids)
{
    // Download iterators have their own counter, so a file iterator and a download iterator can
    // carry the same id; an id means nothing without its kind.
    const std::int64_t id = NextIteratorID(download_iterator_counter_, download_iterators_);
    auto info = std::make_unique<DownloadIteratorInfo>();
    info->document_ids = document_ids;
    download_iterators_.Put(id, std::move(info));
    Store();
    return id;
}

// Returns the stored list itself, so the caller can shorten it as downloads finish. No store is
// asked for here, and the reference ends with the iterator.
std::vector<std::int64_t>& CDocState::GetDownloadIteratorInfo(std::int64_t id)
{
    DownloadIteratorInfo* info = download_iterators_.Find(id);
    if (info == nullptr)
        VC_FATAL("CDocState::GetDownloadIteratorInfo");
    return info->document_ids;
}

void CDocState::RemoveDownloadIteratorInfo(std::int64_t id)
{
    if (!download_iterators_.Remove(id))
        VC_FATAL("CDocState::RemoveDownloadIteratorInfo");
    Store();
}

void CDocState::GetDownloadIteratorIDs(std::vector<std::int64_t>& ids) const
{
    ids.clear();
    download_iterators_.ForEach([&](std::int64_t id, const DownloadIteratorInfo*) { ids.push_back(id); });
}

// With head_only, just the first document of each list counts. For a list of 4 and 9, document 9
// is found without head_only but not with it; document 4 is found either way. An empty list never
// matches.
bool CDocState::IsInDownloadIterator(std::int64_t document_id, bool head_only) const
{
    bool found = false;
    download_iterators_.ForEach([&](std::int64_t, const DownloadIteratorInfo* info) {
        const std::vector<std::int64_t>& ids = info->document_ids;
        // ForEach visits every iterator; once found is true, the "||" skips the remaining searches
        // and keeps the result.
        if (head_only)
            found = found || (!ids.empty() && ids.front() == document_id);
        else
            found = found || std::find(ids.begin(), ids.end(), document_id) != ids.end();
    });
    return found;
}

// --- copy jobs ----------------------------------------------------------------

CDocState::CopyJobState& CDocState::CopyJob(std::int64_t id, const char* function) const
{
    CopyJobState* found = copy_jobs_.Find(id);
    if (found == nullptr)
        VC_FATAL(function);
    return *found;
}

std::int64_t CDocState::AddCopyJob(const std::string& master_folder,
                                   std::unique_ptr<VellumcrestInterOfficeDocuments> master_objects,
                                   std::unique_ptr<DocumentCreateSettings> settings)
{
    constexpr const char* kFunction = "CDocState::AddCopyJob";
    // Everything is required here, unlike AddFileIterator, which fills in missing settings.
    if (master_folder.empty() || !master_objects || !settings)
        VC_FATAL(kFunction);
    // The new id is one above the largest stored, and 1 for the first job. With jobs 2 and 5 it is
    // 6; if job 5 is removed first, it is 3. The id of a removed job can therefore come back, so
    // it must not be held on to.
    std::int64_t largest = 0;
    copy_jobs_.ForEach([&](std::int64_t id, const CopyJobState*) { largest = std::max(largest, id); });
    const std::int64_t id = largest + 1;
    if (id <= 0 || copy_jobs_.Contains(id))
        VC_FATAL(kFunction);
    auto job = std::make_unique<CopyJobState>();
    job->job_id = id;
    job->master_folder = master_folder;
    job->master_objects = std::move(master_objects);
    job->settings = std::move(settings);
    copy_jobs_.Put(id, std::move(job));
    Store();
    return id;
}

void CDocState::GetCopyJobIDs(std::vector<std::int64_t>& ids) const
{
    ids.clear();
    copy_jobs_.ForEach([&](std::int64_t id, const CopyJobState*) { ids.push_back(id); });
}

// Loads the package of each job from its folder, for jobs that came from the stored state. A job
// that already has its objects is fatal, so this must run before AddCopyJob adds any, and not
// again after a load that succeeded. One failing job does not stop the others; the result is false
// if any failed.
bool CDocState::LoadCopyJobMasterObjects()
{
    constexpr const char* kFunction = "CDocState::LoadCopyJobMasterObjects";
    bool all_loaded = true;
    copy_jobs_.ForEach([&](std::int64_t id, CopyJobState* job) {
        if (job->master_objects)
            VC_FATAL(kFunction);
        // The folder comes from the stored state, which can be damaged: a job
        // without one fails its load rather than the process.
        if (job->master_folder.empty()) {
            LogMessageFormat("%s: copy job %lld has no package folder", kFunction,
                             static_cast<long long>(id));
            all_loaded = false;
            return;
        }
        if (!VellumcrestInterOfficeDocuments::LoadFromFile(job->master_folder, job->master_objects)) {
            // Drops whatever a failed load may have left, so that a failed job has no objects. The
            // job itself stays in the map.
            job->master_objects.reset();
            all_loaded = false;
        }
    });
    return all_loaded;
}

// The objects and settings remain owned by the job and end with it. master_objects is null for a
// job whose package has not been loaded or failed to load, so the caller has to check it.
void CDocState::GetCopyJobInfo(std::int64_t id, std::string& master_folder,
                               VellumcrestInterOfficeDocuments*& master_objects,
                               DocumentCreateSettings*& settings, std::int32_t& document_index,
                               std::int32_t& version_index, std::int64_t& created_document_id) const
{
    const CopyJobState& job = CopyJob(id, "CDocState::GetCopyJobInfo");
    master_folder = job.master_folder;
    master_objects = job.master_objects.get();
    settings = job.settings.get();
    document_index = job.document_index;
    version_index = job.version_index;
    created_document_id = job.created_document_id;
}

// Records how far the job has come and asks for a store each time, so that the position is part of
// the stored state. Both indexes are taken as given, without a range check.
void CDocState::UpdateCopyJobInfo(std::int64_t id, std::int32_t document_index, std::int32_t version_index)
{
    CopyJobState& job = CopyJob(id, "CDocState::UpdateCopyJobInfo");
    job.document_index = document_index;
    job.version_index = version_index;
    Store();
}

void CDocState::SetCopyJobDocID(std::int64_t id, std::int64_t document_id)
{
    CopyJob(id, "CDocState::SetCopyJobDocID").created_document_id = document_id;
    Store();
}

void CDocState::RemoveCopyJob(std::int64_t id)
{
    if (!copy_jobs_.Remove(id))
        VC_FATAL("CDocState::RemoveCopyJob");
    Store();
}
