// The change check of work files: each file is opened here and compared by
// the work-file checker with the checksum list recorded when it was written.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "platform/vc_file.h"
#include "ui/documents/state/doc_state.h"
#include "ui/documents/state/work_file_checker.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr const char* kIsWorkFileChanged = "CDocState::IsWorkFileChanged";

// A file that cannot be opened (deleted, permissions changed), or that is no
// regular file any more (a pipe put in its place), is outside the program's
// control: it is reported changed without being read. O_NONBLOCK keeps a pipe
// from holding the window's thread at the open.
vc::platform::File OpenForCheck(const std::string& path)
{
    vc::platform::File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.is_open()) {
        LogMessageFormat("%s: open file failed - %s: %s", kIsWorkFileChanged, path.c_str(),
                         std::strerror(errno));
        return file;
    }
    struct stat status
    {
    };
    if (::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) {
        LogMessageFormat("%s: not a regular file - %s", kIsWorkFileChanged, path.c_str());
        return vc::platform::File();
    }
    // The checker's reads expect a blocking descriptor.
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        LogMessageFormat("%s: open file failed - %s: %s", kIsWorkFileChanged, path.c_str(),
                         std::strerror(errno));
        return vc::platform::File();
    }
    static_cast<void>(::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL));
    return file;
}

} // namespace

bool CDocState::RunWorkFileCheck(const std::vector<std::int64_t>& object_ids, std::vector<bool>& changed,
                                 bool& cancelled, std::vector<bool>* delta_candidates,
                                 std::vector<std::size_t>& judged) const
{
    if (checker_ == nullptr)
        VC_FATAL("CDocState::CheckWorkFilesChanged");
    changed.clear();
    judged.clear();
    if (delta_candidates != nullptr)
        delta_candidates->clear();

    std::vector<vc::platform::File> open_files;
    std::vector<vc::documents::WorkFileToCheck> to_check;
    // The output index of each file handed to the checker.
    std::vector<std::size_t> positions;
    {
        // The folders are asked for once while the files are opened, before
        // the check runs the event loop.
        const KeptFolders kept(*this);
        for (const std::int64_t id : object_ids) {
            const DocStateInfo* work = works_.Find(id);
            changed.push_back(work != nullptr);
            if (delta_candidates != nullptr)
                delta_candidates->push_back(work != nullptr);
            if (work == nullptr)
                continue;
            const std::string path = Expanded(work->file_name);
            vc::platform::File file = OpenForCheck(path);
            if (!file.is_open())
                continue;
            vc::documents::WorkFileToCheck item;
            item.object_id = id;
            item.path = path;
            item.descriptor = file.fd();
            item.checksums = work->checksums;
            to_check.push_back(std::move(item));
            open_files.push_back(std::move(file));
            positions.push_back(changed.size() - 1);
        }
    }

    vc::documents::WorkFileCheckOutcome outcome;
    const int result = checker_->CheckWorkFiles(to_check, delta_candidates != nullptr, outcome);
    open_files.clear();
    if (result == vc::documents::WorkFileChecker::kKilled)
        return false;

    cancelled = outcome.cancelled;
    if (!outcome.completed || outcome.cancelled)
        return false;
    if (outcome.changed.size() != to_check.size())
        VC_FATAL("CChecksumDialog::GetChanged");
    if (delta_candidates != nullptr && outcome.delta_candidates.size() != to_check.size())
        VC_FATAL("CChecksumDialog::GetDeltaCandidate");

    for (std::size_t k = 0; k < to_check.size(); ++k) {
        const std::size_t position = positions[k];
        changed[position] = outcome.changed[k];
        if (delta_candidates != nullptr)
            (*delta_candidates)[position] = outcome.delta_candidates[k];
    }
    judged = std::move(positions);
    return true;
}

void CDocState::CheckWorkFilesChanged(const std::vector<std::int64_t>& object_ids, std::vector<bool>& changed,
                                      bool& cancelled, std::vector<bool>* delta_candidates)
{
    std::vector<std::size_t> judged;
    if (!RunWorkFileCheck(object_ids, changed, cancelled, delta_candidates, judged))
        return;
    bool emptied = false;
    for (const std::size_t position : judged) {
        if (!changed[position])
            continue;
        // The modal check ran the event loop: the record may have gone meanwhile.
        if (DocStateInfo* work = works_.Find(object_ids[position]);
            work != nullptr && !work->checksums.empty()) {
            // From now on the file counts as changed without reading it.
            work->checksums.clear();
            emptied = true;
        }
    }
    if (emptied)
        Store();
}

void CDocState::FindChangedWorkFiles(const std::vector<std::int64_t>& object_ids, std::vector<bool>& changed,
                                     bool& cancelled) const
{
    std::vector<std::size_t> judged;
    RunWorkFileCheck(object_ids, changed, cancelled, nullptr, judged);
}

bool CDocState::IsWorkFileChanged(std::int64_t object_id, bool& cancelled)
{
    std::vector<bool> changed;
    CheckWorkFilesChanged({object_id}, changed, cancelled);
    if (changed.size() != 1)
        VC_FATAL(kIsWorkFileChanged);
    return changed.front();
}
