// Downloading document content: the Download commands and the stored walk
// that downloads one document after another and survives a restart.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/main_frame_port.h"

namespace {

constexpr int kDownloadCode = 37;
constexpr std::uint32_t kDownloadFilter = 109;
constexpr std::int64_t kDocumentKind = 1;
constexpr std::uint32_t kWalkHeadMask =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersionSummary;

const char* const kConfirmDownload = "If you choose to continue, the content%s of %d document%s will be "
                                     "downloaded.\n\nDo you wish to continue?";

QString DocumentNameOf(const vellumcrest_object_info& info)
{
    const auto* document = info.has(vellumcrest_object_info::kHeaderObject)
                               ? dynamic_cast<const VellumcrestDocument*>(info.get_header_object())
                               : nullptr;
    return document != nullptr ? QString::fromStdString(document->GetDocumentName()) : QString();
}

} // namespace

bool CDocInterface::CanStartDownloads() const
{
    return !ports_.frame.IsShuttingDown() && ports_.frame.IsOnline(true);
}

bool CDocInterface::NeedsDownload(const vellumcrest_object_info& info) const
{
    return CanStartDownloads() && info.get_is_unsynchronized() && !info.get_is_synchronizing();
}

bool CDocInterface::DownloadCommand()
{
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kDownloadCode, ids))
        return false;
    FollowUps none;
    return ConfirmDownloadContent(ids, false, true, false, none);
}

bool CDocInterface::DownloadAll()
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return false;
    std::vector<std::int64_t> ids;
    tree->GetObjIDsInFilter(kDownloadFilter, ids, false);
    if (ids.empty())
        return false;
    FollowUps none;
    return ConfirmDownloadContent(ids, true, true, false, none);
}

bool CDocInterface::ConfirmDownloadContent(const std::vector<std::int64_t>& ids, bool ask, bool transfer,
                                           bool force_busy, FollowUps& follow_ups)
{
    if (IsLockedOut() || state_ == nullptr)
        return false;
    std::vector<std::int64_t> kept;
    {
        const WaitCursor wait(ports_.waits);
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (FetchObjectInfo(info, true, id, vellumcrest_object_info::kVersionSummary) &&
                NeedsDownload(info))
                kept.push_back(id);
        }
    }
    if (kept.empty())
        return false;
    if (ask) {
        const bool plural = kept.size() > 1;
        const PromptAnswer answer = Ask(QString::asprintf(kConfirmDownload, plural ? "s" : "",
                                                          static_cast<int>(kept.size()), plural ? "s" : ""),
                                        PromptIcon::Question, PromptButtons::YesNo);
        // The session may have ended under the question.
        if (answer != PromptAnswer::Yes || !IsSessionUp())
            return false;
    }
    const std::int64_t iterator = state_->AddDownloadIterator(kept);
    walk_stored_tick_ = ports_.clock.TickCount();
    if (!DownloadNextDocument(iterator, static_cast<std::int32_t>(kept.size()), transfer, force_busy,
                              follow_ups, false))
        return false;
    ports_.central.Pump().PostPumpActions();
    return true;
}

bool CDocInterface::DownloadNextDocument(std::int64_t iterator, std::int32_t total, bool transfer,
                                         bool force_busy, FollowUps& follow_ups, bool skip_head)
{
    if (iterator == 0 || state_ == nullptr)
        return false;
    std::vector<std::int64_t>& ids = state_->GetDownloadIteratorInfo(iterator);
    if (ids.empty())
        VC_FATAL_TEXT("CDocInterface::DownloadNextDocument", "the download walk has no documents");
    for (bool pass_over_head = skip_head;; pass_over_head = false) {
        if (!pass_over_head) {
            vellumcrest_object_info info;
            if (FetchObjectInfo(info, true, ids.front(), kWalkHeadMask) && NeedsDownload(info))
                return QueueWalkDownload(ids.front(), info, iterator, total, ids.size(), transfer, force_busy,
                                         follow_ups);
        }
        // Only a settled session moves the walk on; otherwise it stays as
        // stored for the next session start to resume.
        if (!CanStartDownloads() && !ports_.frame.IsOffline(true))
            return false;
        ids.erase(ids.begin());
        if (ids.empty()) {
            state_->RemoveDownloadIteratorInfo(iterator);
            return false;
        }
        StoreWalkAdvance();
    }
}

// Writing the whole state after every document costs more than the
// download of a small document. A walk cut by a crash resumes from its last
// stored position, and a resumed walk passes over the documents whose
// content is stored by then, so storing an advance at most once a second
// only makes a resumed walk look at up to a second's worth of documents
// again; nothing is downloaded twice. The walk's start and end, its
// forgetting and the session end's store always write it.
void CDocInterface::StoreWalkAdvance()
{
    const std::uint32_t now = ports_.clock.TickCount();
    // The tick wraps; the difference of two ticks does not.
    if (now - walk_stored_tick_ < kWalkStoreIntervalMs)
        return;
    walk_stored_tick_ = now;
    state_->Store();
}

bool CDocInterface::QueueWalkDownload(std::int64_t id, const vellumcrest_object_info& info,
                                      std::int64_t iterator, std::int32_t total, std::size_t left,
                                      bool transfer, bool force_busy, FollowUps& follow_ups)
{
    const QString name = DocumentNameOf(info);
    const auto position = static_cast<int>(total - static_cast<std::int32_t>(left) + 1);
    auto action = std::make_unique<Action>();
    action->SetDownloadVersions(0, kDocumentKind, id, transfer);
    action->SetDownloadIteratorID(iterator);
    action->SetDownloadTotal(total);
    action->single_download = left == 1;
    action->force_busy = force_busy;
    action->start_text = QString::asprintf("Beginning document download (%d of %d): %s...", position,
                                           static_cast<int>(total), name.toUtf8().constData());
    action->completion_text = QString::asprintf("Download complete: %s", name.toUtf8().constData());
    action->follow_ups = std::move(follow_ups);
    follow_ups.clear();
    // The queue refuses no download as a duplicate.
    return ports_.central.Pump().EnqueueAction(std::move(action), true);
}
