#pragma once
// What one connection of the office is told and held to: the greeting (from
// the store's settings), the limits of the synchronisation batches and of
// failed pass-phrase proofs, what a connection may hold and how long it may
// take before it logs in, and the fault switch. The server copies one value
// into every connection when it accepts it, so a change reaches later
// connections; the limits of connections not logged in and the accept
// back-off hold from the server's next pass on.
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
    // without end. A notice for a session already this far behind closes its
    // connection instead: a notice cannot wait, and one dropped would leave
    // the client's view of the office wrong without its knowing.
    std::size_t output_limit = 16 * 1024 * 1024;

    // Failed pass-phrase proofs one connection may make before it is dropped.
    std::uint32_t failed_proof_limit = 3;

    // Connections accepted that have not logged in yet, in all and from one
    // peer address. Each one costs the server a transport key and buffers,
    // so a flood must not queue without bound. One more first closes a
    // silent connection (one that has not answered its greeting): the oldest
    // of the peer address with the most connections not logged in, or of
    // the new connection's own address when that address is at its limit;
    // a client that has answered is never closed for a newer one. When none
    // is silent, the new connection is closed at once. Each with a log line.
    std::size_t pending_connection_limit = 256;
    std::size_t pending_connections_per_address = 64;
    // A connection that has not logged in this long after it was accepted is
    // closed, whatever it sent meanwhile (keep-alive packets included).
    std::chrono::milliseconds login_deadline{std::chrono::seconds(30)};
    // Bytes a client may send before it has logged in, and bytes of partial
    // messages (as unpacked) the office holds for it meanwhile: far above a
    // whole login (a few kilobytes), far below the transport's 8 MiB
    // message limit.
    std::size_t login_input_limit = 64 * 1024;
    // After an accept that failed for want of descriptors (or kernel memory)
    // the listening socket is left alone this long: the oldest silent
    // connection is closed meanwhile, and the failure is logged once until
    // an accept works again.
    std::chrono::milliseconds accept_backoff{std::chrono::seconds(1)};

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
    // A test's seam: runs before each accept of the listening socket; a
    // non-zero errno it returns fails that accept as the system would have.
    // Empty in an office.
    std::function<int()> accept_failure;
};

} // namespace vc::office
