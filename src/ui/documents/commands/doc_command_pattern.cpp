/*
 * Words the counts, queues the requests and asks the confirmations of a document command.
 * CommandOwner settles its id once, at construction; Enqueue notes in queued_ that the pump took
 * something, and PumpIfOwn reads that after the last Enqueue. ConfirmEachDocument works on a copy
 * of the ids and moves it back only when the user goes on.
 */
#include "ui/documents/commands/doc_command_pattern.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"

namespace vc::documents {

QString DocumentCountText(const char* format, std::size_t count)
{
    return QString::asprintf(format, static_cast<int>(count), count > 1 ? "s" : "");
}

CommandOwner::CommandOwner(vc::shell::ActionPump& pump, std::uint32_t given_owner)
    : pump_(pump), own_(given_owner == 0), id_(own_ ? pump.NewOwnerID() : given_owner)
{}

bool CommandOwner::Enqueue(std::unique_ptr<Action> action, bool at_tail)
{
    if (!pump_.EnqueueAction(std::move(action), at_tail))
        return false;
    queued_ = true;
    return true;
}

void CommandOwner::PumpIfOwn()
{
    if (own_ && queued_)
        pump_.PostPumpActions();
}

bool ConfirmEachDocument(std::vector<std::int64_t>& ids, const std::function<int(std::int64_t id)>& ask,
                         const char* operation)
{
    std::vector<std::int64_t> kept = ids;
    // Going down from the last index, an erase shifts only entries already asked about: of 3 ids,
    // dropping index 1 moves the old index 2, and index 0 still comes next.
    for (std::size_t i = kept.size(); i-- > 0;) {
        switch (ask(kept[i])) {
        case kPromptOk:
            break;
        case kIdYesToAll:
            ids = std::move(kept);
            return true;
        case kIdSkipFile:
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        case kPromptCancel:
        case kPromptKilled:
            return false;
        default:
            VC_FATAL_TEXT(operation, "unexpected prompt result");
        }
    }
    ids = std::move(kept);
    return true;
}

} // namespace vc::documents
