#pragma once
// The message search's modal progress dialog (a search progress dialog): its
// worker thread ("msg_search") runs the search over every local message
// while the dialog shows which message it searches and how many matched.
//
// Answers: kIdOk when the worker reached its end, kIdCancel after Stop
// (the matches found so far and the number of messages not searched stay
// readable), -2 when the session ended under it.
#include "ui/messages/search/msg_search_worker.h"
#include "ui/shell/dialogs/search_progress_dialog.h"

inline constexpr const char* kMsgSearchThreadName = "msg_search";

class CMsgSearchDialog : public CSearchProgressDialog
{
    Q_OBJECT

public:
    CMsgSearchDialog(vc::shell::EnginePort& engine, const vc::messages::MessageSearchCriteria& criteria,
                     QWidget* parent);
    ~CMsgSearchDialog() override;

    // Read after the run.
    const vc::messages::search::MsgSearchResults& results() const { return results_; }

protected:
    std::size_t RunSearch(const std::atomic<bool>& stop) override;

private:
    vc::shell::EnginePort& engine_;
    // A copy: the worker reads it while the form may change.
    const vc::messages::MessageSearchCriteria criteria_;
    vc::messages::search::MsgSearchResults results_;
};
