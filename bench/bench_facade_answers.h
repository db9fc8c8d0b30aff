#pragma once
// How the program benchmarks' engine-facade sides wait for an answer: the
// engine's answer codes and a poll of the recorded events for one request.
#include "support/recording_engine.h"
#include "support/test_front_end.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace vc::bench {

// Engine answer codes: the request succeeded, failed, an upload completed or
// was dropped or refused, a download completed or was dropped, the session
// is ready.
inline constexpr std::int32_t kSucceeded = 0x11;
inline constexpr std::int32_t kFailed = 0x12;
inline constexpr std::int32_t kUploadComplete = 0x16;
inline constexpr std::int32_t kUploadAborted = 0x18;
inline constexpr std::int32_t kUploadMismatch = 0x19;
inline constexpr std::int32_t kDownloadComplete = 0x1d;
inline constexpr std::int32_t kDownloadAborted = 0x1e;
inline constexpr std::int32_t kSessionReady = 0x0f;
inline constexpr auto kFacadeWait = std::chrono::minutes(10);

// Waits for the answer to the request: true for `code`, false for a failure
// or at the deadline. Polls the recorded events every millisecond.
inline bool answered(const vc::test::Engine& engine, std::int32_t code, std::int32_t request_id)
{
    const auto deadline = std::chrono::steady_clock::now() + kFacadeWait;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const vc::test::front::Event& event : engine.target.events()) {
            if (event.a != request_id)
                continue;
            if (event.code == code)
                return true;
            if (event.code == kFailed || event.code == kUploadAborted || event.code == kUploadMismatch ||
                event.code == kDownloadAborted)
                return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace vc::bench
