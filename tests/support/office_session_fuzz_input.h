#pragma once
// The input format of the office-session fuzz target (fuzz/fuzz_office_session.cpp),
// shared with the test that writes its seeds (tests/server/session_seeds_test.cpp).
//
//   byte 0     flags: bit 0 raw (the rest goes to the session as it is);
//              bits 1-2 choose the batch record limit (kRecordLimits)
//   then       client messages, each [u32 little-endian length][bytes]; each is
//              sent under the known session key as the client's next packets
//
// A msg_cr_authenticate whose challenge response is the text kProofMarker gets
// the right proof of the user named by the last msg_cr_login, computed by the
// target with the stored digest, so that recorded logins pass in every run
// although each run's store hashes with fresh salts.
#include <array>
#include <cstdint>
#include <vector>

namespace vc::test::office_session_fuzz {

inline constexpr std::uint8_t kRaw = 1;
inline constexpr std::array<std::uint32_t, 4> kRecordLimits = {5000, 1, 2, 3};
inline constexpr const char* kProofMarker = "proof";
inline constexpr const char* kOffice = "office";
inline constexpr const char* kPassphrase = "fuzz pass phrase";
// The fuzz office's document whose version 1 bob is uploading (its audits
// 1 to 3, no bytes stored yet).
inline constexpr std::uint64_t kOpenVersionObject = 6;

inline std::uint8_t flags_for_record_limit(std::size_t index)
{
    return static_cast<std::uint8_t>((index & 3) << 1);
}

inline void append_message(std::vector<std::uint8_t>& input, const std::vector<std::uint8_t>& message)
{
    const auto length = static_cast<std::uint32_t>(message.size());
    for (int i = 0; i < 4; ++i)
        input.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    input.insert(input.end(), message.begin(), message.end());
}

} // namespace vc::test::office_session_fuzz
