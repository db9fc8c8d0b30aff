// The dispatch of the engine's answers to requests: the drain list, the
// record an answer belongs to, the busy state and the transfer events
// (started, progress, aborted, finished). What a succeeded or failed request
// does next is in response_outcomes.cpp.
//
// The payload is server data: a fault in it refuses the item with a logged
// reason. The record is our own bookkeeping: an answer that matches no
// record of this session, a transfer event for a record of another type or
// a record of an impossible kind stays fatal.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/dispatch_rules.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/shell/central/transfer_timing.h"

#include <algorithm>
#include <optional>

namespace vc::shell {

namespace {

const char* const kResponseHelper = "CCentralInterface::ServerRequestResponseHelper";

const SystemClock kSystemClock;

// The single object id and the conflicting ids travel in their own fields
// when there is only one.
void CompleteIdLists(vellumcrest_client_request_data& data)
{
    if (data.object_ids.empty() && data.object_id != 0)
        data.object_ids.push_back(data.object_id);
}

// A session that ended while a handler's dialog was up emptied the queue and
// the transfers; records kept or queued now would outlive it.
bool SessionTakesRecords(const ActionPump& pump)
{
    return pump.IsStarted() && !pump.IsShuttingDown();
}

// The office refused a new document whose identity (its name and folders)
// another document already holds. That one may be hidden from this user: the
// text says nothing about whose it is or where.
const QString kOfficeHoldsTheIdentityText =
    QStringLiteral("A document with the same identity already exists in the office, so this one cannot be "
                   "created. Rename it or put it in another folder.");

// What the user reads under a failed request's name.
QString FailureReason(const Action& record, const vellumcrest_client_request_data* data)
{
    if (data == nullptr)
        return {};
    if (record.type == kCreateObjects && data->text == "duplicate id")
        return kOfficeHoldsTheIdentityText;
    return QString::fromStdString(data->text);
}

} // namespace

std::uint32_t CentralInterface::Tick() const
{
    return (clock_ != nullptr ? *clock_ : static_cast<const Clock&>(kSystemClock)).TickCount();
}

void CentralInterface::OnServerRequestResponse(std::int32_t index, std::uint32_t request_id,
                                               std::uint32_t data_id, std::uint32_t session_stamp)
{
    const bool drain_running = !pending_responses_.empty();
    pending_responses_.push_back({index, request_id, data_id, session_stamp});
    // A handler's modal loop may deliver further answers: they wait for the
    // drain further up the stack, so they keep their order.
    if (drain_running)
        return;
    while (!pending_responses_.empty()) {
        const ResponseInfo response = pending_responses_.front();
        ServerRequestResponseHelper(response);
        pending_responses_.pop_front();
    }
    pump_.PostPumpActions();
}

void CentralInterface::KeepTimestamps(std::int64_t object_timestamp, std::int64_t private_data_timestamp)
{
    if (object_timestamp != 0)
        last_object_timestamp_ = object_timestamp;
    if (private_data_timestamp != 0)
        last_private_data_timestamp_ = private_data_timestamp;
}

void CentralInterface::ServerRequestResponseHelper(const ResponseInfo& response)
{
    if (response.index < 0 || response.index >= kResponseIndexCount)
        FatalErrorWithText(kCentralInterfaceFile, kResponseHelper, __LINE__,
                           "illegal/unknown server response");
    if (response.session_stamp != CurrentSessionStamp()) {
        (void)vc::refuse(kResponseHelper,
                         "answer " + std::to_string(response.request_id) + " of an earlier session dropped");
        return;
    }
    std::unique_ptr<vellumcrest_client_request_data> data;
    if (response.data_id != kNoData) {
        if (!ports_.engine.pop_request_data(static_cast<std::int32_t>(response.data_id), data))
            return;
        if (data == nullptr)
            FatalErrorWithText(kCentralInterfaceFile, kResponseHelper, __LINE__,
                               "ServerRequestResponse: request data missing");
        CompleteIdLists(*data);
    }
    if (!ports_.frame.IsOnline(true) && !ports_.frame.IsOffline(true))
        return;

    std::unique_ptr<Action> record = TakeAnsweredRecord(response.index, response.request_id);
    if (record == nullptr) {
        (void)vc::refuse(kResponseHelper, "answer " + std::to_string(response.request_id) +
                                              " came after the session's end dropped its request");
        return;
    }
    UpdateBusyState(response.index, *record);
    std::optional<WaitCursor> wait;
    if (record->object_ids.size() >= 2 ||
        (data != nullptr && (data->object_ids.size() >= 2 || data->colliding_ids.size() >= 2)))
        wait.emplace(ports_.waits);
    DispatchResponse(response.index, record, data.get());
    if (data != nullptr)
        KeepTimestamps(data->last_known_object_timestamp, data->last_known_private_data_timestamp);
}

std::unique_ptr<Action> CentralInterface::TakeAnsweredRecord(std::int32_t index, std::uint32_t request_id)
{
    ActionQueue& queue = pump_.Queue();
    std::map<std::uint32_t, std::unique_ptr<Action>>& transfers = pump_.Transfers();
    const auto take_transfer =
        [&transfers](std::map<std::uint32_t, std::unique_ptr<Action>>::iterator found) {
            std::unique_ptr<Action> record = std::move(found->second);
            transfers.erase(found);
            return record;
        };
    // The abort request waits in flight for the transfer's "aborted" answer.
    const std::int32_t abort_type = index == kUploadAbortedIndex     ? kAbortUploadVersion
                                    : index == kDownloadAbortedIndex ? kAbortDownloadVersions
                                                                     : -1;
    if (abort_type != -1 && queue.CurrentAction() != nullptr && queue.CurrentAction()->type == abort_type) {
        queue.TakeCurrentAction().reset();
        const auto found = transfers.find(request_id);
        if (found == transfers.end())
            FatalErrorWithText(kCentralInterfaceFile, kResponseHelper, __LINE__, "mismatched response");
        return take_transfer(found);
    }
    if (const auto found = transfers.find(request_id); found != transfers.end())
        return take_transfer(found);
    if (queue.CurrentAction() != nullptr && queue.CurrentAction()->request_id == request_id)
        return queue.TakeCurrentAction();
    // The session's end dropped the requests still waiting for an answer;
    // an answer may yet arrive before the connection is gone.
    if (pump_.IsShuttingDown())
        return nullptr;
    FatalErrorWithText(kCentralInterfaceFile, kResponseHelper, __LINE__, "illegal/unknown server response");
}

void CentralInterface::UpdateBusyState(std::int32_t index, const Action& record)
{
    // Only a running transaction can end here; the transfers (thousands
    // during a large download) are looked at only then.
    if (!ports_.frame.IsTransactionRunning())
        return;
    const auto& transfers = pump_.Transfers();
    const bool other_forces_busy = std::any_of(transfers.begin(), transfers.end(),
                                               [](const auto& entry) { return entry.second->force_busy; });
    const bool stays_busy =
        other_forces_busy ||
        (record.force_busy && (index == kDownloadStartedIndex || index == kDownloadProgressIndex)) ||
        ((index == kDownloadAbortedIndex || index == kDownloadCompleteIndex) && !record.single_download);
    if (!stays_busy)
        ports_.frame.EndTransaction(QString());
}

void CentralInterface::DispatchResponse(std::int32_t index, std::unique_ptr<Action>& record,
                                        vellumcrest_client_request_data* data)
{
    switch (index) {
    case kSucceededIndex:
        if (!record->completion_text.isEmpty())
            ports_.frame.ShowStatusMessage(record->completion_text, {});
        RequestSucceeded(record, data);
        return;
    case kFailedIndex:
        RequestFailed(record, FailureReason(*record, data), ReasonFor::User);
        return;
    case kDuplicateIndex:
        ShowDuplicateDocument(*record, data);
        return;
    case kRefusedForSomeUsersIndex:
        if (record->type != kManageUsers || record->users.empty())
            FatalErrorWithText(kCentralInterfaceFile, kResponseHelper, __LINE__, "mismatched response");
        if (data == nullptr) {
            RequestFailed(record, QStringLiteral("the refusal came without its reasons"), ReasonFor::Log);
            return;
        }
        // The user manager opens again with the server's reasons.
        record->type = kReopenUserManager;
        record->error_text = QString::fromStdString(data->text);
        if (SessionTakesRecords(pump_))
            pump_.EnqueueAction(std::move(record), false);
        return;
    case kUploadStartedIndex:
    case kUploadStartedAgainIndex:
    case kDownloadStartedIndex:
        TransferStarted(index, record);
        return;
    case kUploadProgressIndex:
    case kDownloadProgressIndex:
        TransferProgress(index, record, data);
        return;
    default:
        TransferFinished(index, record, data);
        return;
    }
}

void CentralInterface::KeepTransfer(std::unique_ptr<Action>& record)
{
    if (!SessionTakesRecords(pump_))
        return;
    const std::uint32_t request_id = record->request_id;
    pump_.Transfers()[request_id] = std::move(record);
}

void CentralInterface::TransferStarted(std::int32_t index, std::unique_ptr<Action>& record)
{
    const bool download = index == kDownloadStartedIndex;
    RequireTransferType(*record, download ? kDownloadVersions : kUploadVersion);
    if (download && record->force_busy && !ports_.frame.IsTransactionRunning())
        ports_.frame.BeginTransaction(QString());
    const std::int64_t id = SingleObjectId(*record);
    switch (RequireObjectKind(*record, kNoMessages)) {
    case kDocumentKind:
        ports_.documents.RefreshDocumentRow(id);
        break;
    default:
        if (!download)
            ports_.backup.ServerResponseRefreshJob(id);
        break;
    }
    if (download || record->start_tick == 0)
        record->start_tick = Tick();
    KeepTransfer(record);
}

void CentralInterface::TransferProgress(std::int32_t index, std::unique_ptr<Action>& record,
                                        vellumcrest_client_request_data* data)
{
    const std::int64_t kind = RequireObjectKind(*record, kNoMessages);
    const std::int64_t id = SingleObjectId(*record);
    const bool upload = index == kUploadProgressIndex;
    if (upload && record->version_numbers.size() != 1)
        FatalErrorWithText(kCentralInterfaceFile, kResponseHelper, __LINE__, "mismatched response");
    if (data == nullptr || data->object_ids.empty() || data->object_ids.front() != id) {
        (void)vc::refuse(kResponseHelper, "a progress report that names no object of transfer " +
                                              std::to_string(record->request_id) + " ignored");
        KeepTransfer(record);
        return;
    }
    if (PassProgressReport(data->progress, Tick(), record->progress_tick)) {
        const auto version = static_cast<std::uint32_t>(upload ? record->version_numbers.front() : 0);
        if (upload && kind == kDocumentKind)
            ports_.documents.ServerResponseUploadProgress(id, version, data->progress);
        else if (upload)
            ports_.backup.ServerResponseUploadProgress(id, version, data->progress);
        else if (kind == kDocumentKind)
            ports_.documents.RefreshDocumentRow(id);
    }
    KeepTransfer(record);
}

void CentralInterface::TransferFinished(std::int32_t index, std::unique_ptr<Action>& record,
                                        vellumcrest_client_request_data* data)
{
    const bool upload =
        index == kUploadAbortedIndex || index == kUploadMismatchIndex || index == kUploadCompleteIndex;
    RequireTransferType(*record, upload ? kUploadVersion : kDownloadVersions);
    const std::int64_t kind = RequireObjectKind(*record, kNoMessages);
    const std::int64_t id = SingleObjectId(*record);
    const auto show_completion = [this, &record] {
        if (!record->completion_text.isEmpty())
            ports_.frame.ShowStatusMessage(record->completion_text + ElapsedText(Tick() - record->start_tick),
                                           {});
    };

    switch (index) {
    case kUploadAbortedIndex:
        if (kind != kDocumentKind) {
            // A backup report's upload that the office or the connection
            // ended: the office's word, not a broken invariant of ours. The
            // run keeps its report for a later attempt.
            LogMessageFormat(
                "CCentralInterface::ServerRequestResponseHelper: the upload of object %lld (kind "
                "%lld) was aborted",
                static_cast<long long>(id), static_cast<long long>(kind));
            return;
        }
        ports_.documents.ServerResponseUploadAborted(id, record->source_cut && record->source_cut->load());
        return;
    case kDownloadAbortedIndex:
        if (kind == kDocumentKind)
            ports_.documents.ServerResponseDownloadAbort(*record);
        return;
    case kUploadMismatchIndex:
        if (kind == kDocumentKind)
            ShowMessageBox(QStringLiteral("Resume failed becaue of upload chunk mismatch:\n\n%1")
                               .arg(ports_.documents.GetHeaderName(id)),
                           PromptIcon::Warning);
        KeepTransfer(record);
        return;
    default:
        break;
    }

    // Complete: the record knows its object, so a payload that does not
    // name it is logged and the transfer still finishes.
    if (data == nullptr || data->object_ids.empty() || data->object_ids.front() != id)
        (void)vc::refuse(kResponseHelper, "completion of transfer " + std::to_string(record->request_id) +
                                              " names another object");
    if (upload) {
        show_completion();
        if (kind == kDocumentKind)
            ports_.documents.ServerResponseUploadDequeue(*record);
        else
            ports_.backup.ServerResponseUploadDequeue(*record);
        return;
    }
    if (kind == kDocumentKind)
        ports_.documents.ServerResponseDownloadDequeue(*record);
    else
        ports_.backup.ServerResponseRefreshJob(id);
    show_completion();
    QueueFollowUps(*record, false);
}

void CentralInterface::QueueFollowUps(Action& record, bool at_tail)
{
    std::vector<std::unique_ptr<Action>> follow_ups = std::move(record.follow_ups);
    record.follow_ups.clear();
    if (!SessionTakesRecords(pump_))
        return;
    // Last to first: at the head that leaves them in their order, at the tail reversed.
    for (auto follow_up = follow_ups.rbegin(); follow_up != follow_ups.rend(); ++follow_up)
        pump_.EnqueueAction(std::move(*follow_up), at_tail);
}

void CentralInterface::ShowMessageBox(const QString& text, PromptIcon icon)
{
    ports_.prompter.Prompt(nullptr, text, QStringLiteral("Vellumcrest"), icon, PromptButtons::Ok);
}

} // namespace vc::shell
