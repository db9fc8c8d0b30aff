/*
 * Runs a blocking resolver on a detached thread and passes its answer back through shared state: a
 * mutex guards the answer and an event announces it. ready_fd gives -1 until start has succeeded.
 * take dereferences the state that only a successful start installs, so it must not be called
 * before then.
 */
#include "engine/protocol/transport/vellumcrest_address_lookup.h"

#include <cerrno>
#include <system_error>
#include <thread>

namespace vc::transport {

int address_lookup::start(host_resolver resolver, std::string connect_host, std::string socks4_server_host)
{
    auto state = std::make_shared<shared_state>();
    if (!state->ready.valid())
        return errno != 0 ? errno : EMFILE;
    try {
        // Detached: a look-up cannot be cancelled, and nobody waits for an
        // abandoned one. It keeps only the shared state alive.
        std::thread([state, resolver = std::move(resolver), connect_host = std::move(connect_host),
                     socks4_server_host = std::move(socks4_server_host)] {
            answer result;
            result.error = resolver(connect_host, result.connect_address);
            if (result.error != 0)
                result.failed_host = connect_host;
            else if (!socks4_server_host.empty()) {
                result.error = resolver(socks4_server_host, result.socks4_server_address);
                if (result.error != 0)
                    result.failed_host = socks4_server_host;
            }
            {
                const std::lock_guard lock(state->mutex);
                state->result = result;
            }
            // Set only after the answer is stored and the lock released, so whoever wakes on the
            // event finds a complete answer.
            state->ready.set();
        }).detach();
    } catch (const std::system_error& error) {
        return error.code().value() != 0 ? error.code().value() : EAGAIN;
    }
    // Reached only when the thread has started, so a failed start leaves state_ as it was.
    state_ = std::move(state);
    return 0;
}

int address_lookup::ready_fd() const
{
    return state_ ? state_->ready.fd() : -1;
}

address_lookup::answer address_lookup::take() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->result;
}

} // namespace vc::transport
