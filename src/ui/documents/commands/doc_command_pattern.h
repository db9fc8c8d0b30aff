#pragma once
// What the document commands share once they know their documents: the
// counted texts of their requests, the owner of the requests they queue,
// and the per-document confirmation that may still call everything off.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Action;

namespace vc::shell {
class ActionPump;
}

namespace vc::documents {

// The format filled with the count and "s" when the count is above one
// ("Locking %d document%s..."); the format takes exactly these two.
QString DocumentCountText(const char* format, std::size_t count);

// The owner id of one command's requests. Given 0, the command takes a new
// owner and, once it queued something, posts the pump message itself; given
// an owner, it only queues and its caller pumps. Requests of one owner are
// dropped together when one of them fails.
class CommandOwner
{
public:
    CommandOwner(vc::shell::ActionPump& pump, std::uint32_t given_owner);
    CommandOwner(const CommandOwner&) = delete;
    CommandOwner& operator=(const CommandOwner&) = delete;

    std::uint32_t id() const { return id_; }
    bool IsOwn() const { return own_; }
    // Queues the record, which must carry this owner. False when the queue
    // refused it: the command then abandons what it was doing.
    bool Enqueue(std::unique_ptr<Action> action, bool at_tail);
    // Posts the pump message when this command took its own owner and
    // queued something.
    void PumpIfOwn();

private:
    vc::shell::ActionPump& pump_;
    bool own_;
    std::uint32_t id_;
    bool queued_ = false;
};

// Asks about each document from the last to the first. ask answers one of
// the prompt results: Yes (1) keeps the document, Yes to All (1132) keeps
// it and every one not yet asked, No (1131) drops it from ids; Cancel (2)
// and a prompt closed by the session's end (-2) call everything off (false,
// ids as they were). Any other answer is fatal, naming the operation.
bool ConfirmEachDocument(std::vector<std::int64_t>& ids, const std::function<int(std::int64_t id)>& ask,
                         const char* operation);

} // namespace vc::documents
