// The messages controller's session: its state read back or made at start,
// stored with the filter cache, the compose windows of the last session
// reopened, and everything let go at stop.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/state/msg_frame_window.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"

namespace {

// The filters the cache holds, in the order it holds them: all but search.
constexpr std::uint32_t kCachedMessageFilters[] = {201, 202, 203, 204, 206, 207};

MessagePaneView& NoMessagePaneView()
{
    static NullMessagePaneView view;
    return view;
}

bool IsMessageFilter(std::uint32_t filter)
{
    return filter >= CMsgInterface::kInbox && filter <= CMsgInterface::kDownload;
}

} // namespace

CMsgInterface::CMsgInterface(const MsgInterfacePorts& ports) : ports_(ports) {}

CMsgInterface::~CMsgInterface()
{
    if (state_ != nullptr)
        state_->SetClosing(true);
}

CMsgState& CMsgInterface::GetStateObject() const
{
    if (state_ == nullptr)
        VC_FATAL("CMsgInterface::GetStateObject");
    return *state_;
}

QString CMsgInterface::GetCurrentUserName() const
{
    return ports_.central.GetCurrentUserName();
}

vc::shell::CHostTreeView* CMsgInterface::FilterTree() const
{
    return ports_.filter_tree ? ports_.filter_tree() : nullptr;
}

MessagePaneView& CMsgInterface::View() const
{
    MessagePaneView* view = ports_.view ? ports_.view() : nullptr;
    return view != nullptr ? *view : NoMessagePaneView();
}

void CMsgInterface::Log(const QString& text) const
{
    LogMessage(text.toStdString());
    ports_.central.ShowDebugMessage(text);
}

bool CMsgInterface::Start(const vc::shell::LoginSummary& login)
{
    std::unique_ptr<vellumcrest_serialized_object> loaded =
        ports_.central.RetrieveState(CMsgState::kStateKind);
    if (auto* read = dynamic_cast<CMsgState*>(loaded.get()); read != nullptr) {
        loaded.release();
        state_.reset(read);
    } else {
        if (loaded != nullptr)
            LogMessage(
                "CMsgInterface::Start: the stored message state is of another kind; a new one is used");
        state_ = std::make_unique<CMsgState>();
    }
    state_->SetSessionInfo({ports_.engine, ports_.waits});
    state_->Store();

    View().EmptyList();
    View().ClearHeaderView();
    View().ClearTextView();
    const std::uint32_t start_tick = ports_.clock.TickCount();
    // The tree may have outlived an earlier session: its message filters
    // start again from what this one sorts.
    if (vc::shell::CHostTreeView* tree = FilterTree(); tree != nullptr)
        for (const std::uint32_t filter : kCachedMessageFilters)
            tree->RemoveAllObjIDsfromFilter(filter);

    const CMsgState::CachedFilters& cache = state_->GetFilterCache();
    const bool cache_matches = cache.object_stamp == login.sync_start_object_timestamp &&
                               cache.private_data_stamp == login.sync_start_private_data_timestamp;
    current_filter_ =
        IsMessageFilter(state_->GetCurrentFilter()) ? state_->GetCurrentFilter() : CMsgState::kDefaultFilter;
    DoInitialFilterAndDisplaySequence(cache_matches ? &cache : nullptr, &state_->GetCachedEnableWords(),
                                      &login);

    started_ = true;
    SetFilter(current_filter_, false);
    Log(QString::asprintf("CMsgInterface::Start: %d ms",
                          static_cast<int>(ports_.clock.TickCount() - start_tick)));
    return true;
}

void CMsgInterface::Stop()
{
    spare_compose_.Drop();
    if (state_ != nullptr) {
        // What this turn asked for is written before the windows go.
        state_->FlushStore();
        state_->SetClosing(true);
        // A window that closes leaves the map: close them from a copy.
        std::vector<MsgFrameWindow*> windows;
        state_->ForEachFrame([&windows](MsgFrameWindow* window) { windows.push_back(window); });
        for (MsgFrameWindow* window : windows)
            window->DestroyFrame();
        state_.reset();
    }
    enable_words_.RemoveAll();
    receipts_on_their_way_.clear();
    View().EmptyList();
    View().ClearHeaderView();
    View().ClearTextView();
    active_ = false;
    started_ = false;
}

void CMsgInterface::StoreState()
{
    if (state_ == nullptr || !started_)
        return;
    if (!IsMessageFilter(current_filter_))
        current_filter_ = CMsgState::kDefaultFilter;
    state_->SetCurrentFilter(current_filter_);
    state_->Store();

    const vc::shell::CHostTreeView* tree = FilterTree();
    if (ports_.engine.get_state() == vc::shell::EnginePort::kOnline && tree != nullptr) {
        CMsgState::CachedFilters& cache = state_->GetFilterCache();
        cache.object_stamp = static_cast<std::uint64_t>(ports_.central.LastObjectTimestamp());
        cache.private_data_stamp = static_cast<std::uint64_t>(ports_.central.LastPrivateDataTimestamp());
        cache.filters.clear();
        for (const std::uint32_t filter : kCachedMessageFilters) {
            auto entry = std::make_unique<CMsgState::CachedFilters::CachedFilterInfo>();
            entry->filter_id = filter;
            tree->GetObjIDsInFilter(filter, entry->object_ids, false);
            cache.filters.push_back(std::move(entry));
        }
        CMsgState::CachedEnableWords& words = state_->GetCachedEnableWords();
        WipeValues(words.message_ids);
        WipeValues(words.enable_words);
        words.message_ids.clear();
        words.enable_words.clear();
        enable_words_.ForEach([&words](std::int64_t id, std::uint64_t word) {
            words.message_ids.push_back(id);
            words.enable_words.push_back(word);
        });
    }
    // Without a tree nothing was sorted: a cache of empty filters would hide
    // every message at the next start.
    state_->SetIncludeFilterCache(tree != nullptr);
    state_->Store();
}

bool CMsgInterface::RestoreComposeMessages()
{
    if (state_ == nullptr)
        return true;
    auto& saved = state_->GetSavedComposeRecords();
    if (saved.empty())
        return true;
    if (!IsSessionOnline()) {
        const QString text = QString::asprintf("The message%s you were composing in your last online session "
                                               "will be\navailable to you the next time you connect online.",
                                               saved.size() > 1 ? "s" : "");
        ports_.prompter.Prompt(ports_.dialog_parent, text, QStringLiteral("Vellumcrest"),
                               PromptIcon::Information, PromptButtons::Ok);
        return true;
    }
    if (!ports_.create_new_message && !compose_factory_) {
        LogMessageFormat(
            "CMsgInterface::RestoreComposeMessages: no compose window yet; %d saved message(s) kept",
            static_cast<int>(saved.size()));
        return true;
    }
    // A record leaves the saved ones only once its window holds it, so that a
    // store made while the windows open (a prompt's loop runs the event loop)
    // writes every message. A record whose window did not open stays saved
    // for the next login.
    const CMsgState* const state = state_.get();
    std::size_t kept = 0;
    for (std::size_t index = 0; index < saved.size();) {
        const ComposeMsgInfo& record = *saved[index];
        const bool reopened =
            ports_.create_new_message ? ports_.create_new_message(record) : CreateNewMessage(record);
        // A session that ended meanwhile took its saved records with it.
        if (state_.get() != state)
            return true;
        if (reopened) {
            saved.erase(saved.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            ++kept;
            ++index;
        }
    }
    if (kept != 0)
        LogMessageFormat("CMsgInterface::RestoreComposeMessages: %d saved message(s) did not reopen and stay "
                         "saved",
                         static_cast<int>(kept));
    state_->RequestStore();
    return true;
}

void CMsgInterface::SetLockout(bool locked_out)
{
    if (state_ != nullptr)
        state_->ForEachFrame([locked_out](MsgFrameWindow* window) { window->SetLockout(locked_out); });
}
