#pragma once
// Serving a local office until the process is stopped: the listener on the
// given address and port, one session per connection, the store in `store`.
#include "server/session/office_session_settings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vc::office {

struct serve_options
{
    std::filesystem::path store;
    std::string listen_address = "127.0.0.1";
    std::uint16_t port = 2222;
    // Fault switches by name, for testing clients against a misbehaving server.
    std::vector<std::string> faults;
    // Connections that may be open without having logged in, and how long
    // after it connected a connection must have logged in.
    std::size_t pending_connection_limit = office_session_settings().pending_connection_limit;
    std::chrono::seconds login_deadline =
        std::chrono::duration_cast<std::chrono::seconds>(office_session_settings().login_deadline);
};

// The process exit code: 0 after an orderly stop, non-zero when serving
// could not start (the reason written to standard error).
int serve_office(const serve_options& options);

} // namespace vc::office
