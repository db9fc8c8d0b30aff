#include "ui/messages/state/msg_state.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/state/msg_frame_window.h"
#include "ui/shell/ports/engine_port.h"

CMsgState::CMsgState()
    : filter_cache_(std::make_unique<CachedFilters>()), enable_words_(std::make_unique<CachedEnableWords>())
{}

CMsgState::~CMsgState()
{
    // The windows are their own; only the map's references go.
    frames_.RemoveAll();
}

void CMsgState::SetSessionInfo(const vc::messages::MsgStateSession& session)
{
    engine_ = &session.engine;
    wait_ = &session.wait;
    last_written_.reset();
}

void CMsgState::Store()
{
    store_turn_.Cancel();
    if (closing_ || engine_ == nullptr)
        return;
    bool null_key = false;
    // A user with a null key keeps no message state.
    if (!engine_->user_has_null_key(null_key) || null_key)
        return;
    auto bytes = std::make_unique<ClearBuffer>();
    serialize_object_to_array(this, *bytes);
    if (!store_owed_ && last_written_ != nullptr && *last_written_ == *bytes)
        return;
    if (engine_->store_local_persistent_state(kStateKind, *this)) {
        store_owed_ = false;
        last_written_ = std::move(bytes);
        return;
    }
    // The disk is outside the program: a full disk must not end the session.
    // The state stays in memory and the next store writes it.
    LogMessage("CCentralInterface::StoreState - state object storage failed");
    store_owed_ = true;
}

void CMsgState::AddFrame(MsgFrameWindow* window)
{
    static constexpr const char* kFunction = "CMsgState::AddFrame";
    if (window == nullptr)
        VC_FATAL(kFunction);
    const int frame_number = window->GetFrameNumber();
    if (frame_number < 0)
        VC_FATAL(kFunction);
    const auto key = static_cast<std::uint32_t>(frame_number);
    if (frames_.PLookup(key) != nullptr)
        VC_FATAL(kFunction);
    frames_.SetAt(key, window);
    RequestStore();
}

MsgFrameWindow* CMsgState::GetFrameWnd(std::int32_t frame_number, bool remove)
{
    static constexpr const char* kFunction = "CMsgState::GetFrameWnd";
    if (frame_number < 0)
        VC_FATAL(kFunction);
    const auto key = static_cast<std::uint32_t>(frame_number);
    MsgFrameWindow* const* found = frames_.PLookup(key);
    if (found == nullptr)
        VC_FATAL(kFunction);
    MsgFrameWindow* window = *found;
    if (remove) {
        frames_.RemoveKey(key);
        // A window closed while it was sending leaves no hourglass behind.
        if (frames_.IsEmpty() && wait_ != nullptr)
            wait_->ResetWait();
        RequestStore();
    }
    return window;
}

MsgFrameWindow* CMsgState::FindFrame(std::int32_t frame_number) const
{
    if (frame_number < 0)
        return nullptr;
    MsgFrameWindow* const* found = frames_.PLookup(static_cast<std::uint32_t>(frame_number));
    return found != nullptr ? *found : nullptr;
}
