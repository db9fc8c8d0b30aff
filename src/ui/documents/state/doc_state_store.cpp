// Storing the state: one write per turn of the event loop, however many
// changes asked for it, and a refused write kept owed instead of ending the
// process.
#include "ui/documents/state/doc_state.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/prompter.h"
#include "ui/shell/ports/engine_port.h"

#include <QString>

void CDocState::Store()
{
    if (storing_suspended_) {
        store_pending_ = true;
        return;
    }
    write_due_ = true;
    if (coalesce_)
        write_turn_.Request();
    else
        WriteNow();
}

void CDocState::FlushStore()
{
    if (storing_suspended_)
        return;
    if (write_due_ || store_pending_)
        WriteNow();
}

void CDocState::WriteForTurn()
{
    // A batch that began after the request owns the write now.
    if (storing_suspended_) {
        store_pending_ = store_pending_ || write_due_;
        return;
    }
    if (write_due_)
        WriteNow();
}

void CDocState::WriteNow()
{
    if (engine_ == nullptr) {
        // No session was ever given: there is nowhere to write to.
        write_due_ = store_pending_ = false;
        return;
    }
    if (!engine_->is_session_ready()) {
        // The session end already stored the state.
        LogMessage("CDocState::Store: the session is no longer ready; store skipped");
        write_due_ = store_pending_ = false;
        return;
    }
    bool null_key = false;
    if (!engine_->user_has_null_key(null_key) || null_key) {
        // A user with a null key keeps no document state.
        write_due_ = store_pending_ = false;
        return;
    }
    ++write_count_;
    if (engine_->store_local_persistent_state(kStateKind, *this)) {
        write_due_ = store_pending_ = false;
        refusal_shown_ = false;
        return;
    }
    if (!engine_->is_session_ready()) {
        LogMessage("CDocState::Store: the session ended during the store; store skipped");
        write_due_ = store_pending_ = false;
        return;
    }
    // A full disk or a session ending under a modal prompt: the write stays
    // owed, so the next store and the session end try again.
    LogMessage("CCentralInterface::StoreState: state object storage failed");
    write_due_ = true;
    ReportRefusedStore();
}

void CDocState::ReportRefusedStore()
{
    if (refusal_shown_ || prompter_ == nullptr)
        return;
    refusal_shown_ = true;
    prompter_->Prompt(nullptr,
                      QStringLiteral("The document state could not be saved: the local database refused to "
                                     "store it.\n\nFree some disk space; the state is saved again with the "
                                     "next change and when the session ends."),
                      QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
}
