#pragma once
// Serving a local office until the process is stopped: the listener on the
// given address and port, one session per connection, the store in `store`.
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
};

// The process exit code: 0 after an orderly stop, non-zero when serving
// could not start (the reason written to standard error).
int serve_office(const serve_options& options);

} // namespace vc::office
