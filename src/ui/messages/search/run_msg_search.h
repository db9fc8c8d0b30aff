#pragma once
// Runs the message search through its progress dialog, modally.
#include "ui/messages/search/msg_search_criteria.h"

#include <cstdint>
#include <vector>

class DelayTimer;
class QWidget;
class WaitIndicator;

namespace vc::shell {
class EnginePort;
}

namespace vc::messages {

struct MsgSearchOutcome
{
    // The newest first.
    std::vector<std::int64_t> found_ids;
    // 0 after a complete run.
    std::uint64_t not_searched = 0;
};

// The wait cursor of a Stop and the first second's delay (both outlive the
// run); unless both are given, the program's own.
struct MsgSearchServices
{
    WaitIndicator* waits = nullptr;
    DelayTimer* delay = nullptr;
};

// True when the search ran to its end; false when the user stopped it (the
// matches found so far are handed back) or the session ended under it (none).
bool RunMessageSearch(const MessageSearchCriteria& criteria, vc::shell::EnginePort& engine, QWidget* parent,
                      MsgSearchOutcome& outcome, const MsgSearchServices& services = {});

} // namespace vc::messages
