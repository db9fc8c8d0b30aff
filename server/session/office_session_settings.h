#pragma once
// What one connection of the office is told and held to: the greeting (from
// the store's settings), the limits of the synchronisation batches and of
// failed pass-phrase proofs, how long a connection may stay silent before it
// logs in, and the fault switch. The server copies one value into every
// connection when it accepts it, so a change reaches later connections; the
// limit of connections waiting for their handshake holds from the next
// accepted connection on.
#include "server/session/office_faults.h"
#include "server/store/office_records.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vc::office {

struct office_session_settings
{
    office_settings greeting;

    // A batch is cut before its records would pass either limit (one record
    // always goes). The byte limit keeps every batch well under the
    // transport's 8 MiB message limit.
    std::uint32_t batch_byte_limit = 1024 * 1024;
    std::uint32_t batch_record_limit = 5000;

    // Output the client has not taken yet beyond which the session stops
    // reading its requests (they wait until the output drains), so that a
    // client that asks without reading cannot make the server hold answers
    // without end.
    std::size_t output_limit = 16 * 1024 * 1024;

    // Failed pass-phrase proofs one connection may make before it is dropped.
    std::uint32_t failed_proof_limit = 3;

    // Connections accepted and still waiting for their handshake: greeted or
    // not, their client's session key not yet installed. Making each one's
    // transport key is the server's work, so a flood of connections must not
    // queue without bound; one more closes the oldest of them at once (with a
    // log line), so that silent connections cannot keep a client out.
    std::size_t pending_connection_limit = 256;
    // A connection that has not logged in is closed once its client has sent
    // nothing for this long.
    std::chrono::milliseconds unauthenticated_idle_timeout{std::chrono::seconds(30)};

    // How long a request waits for the store while another process (a
    // provisioning command) holds its write lock before it is refused with
    // "store busy": every connection is served by one thread, so the wait
    // holds up all of them and must stay short.
    std::chrono::milliseconds store_busy_timeout{100};

    office_fault fault = office_fault::none;

    // A test's seam: runs on the connection's thread once an upload chunk is
    // stored, just before its answer leaves, so that a test can hold the
    // answer while the client has the chunk in flight. Empty in an office.
    std::function<void()> before_upload_answer;
};

} // namespace vc::office
