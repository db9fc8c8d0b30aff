#pragma once
// This client's own protocol and version, the one place the version dialogs
// and the About box read them from, and the way versions are shown.
//
// A version packs major in the top 8 bits, minor in the next 8 and build in
// the low 16; -1 means the server gave none.
#include <QString>

#include <cstdint>

inline constexpr std::int32_t kClientProtocolVersion = 15;
inline constexpr std::int32_t kClientVersion = 0x0300013E; // 3.0.318

inline constexpr std::int32_t kVersionNotGiven = -1;

// "major.minor.build", or "unknown" for -1.
QString FormatClientVersion(std::int32_t version);

// "Vellumcrest Protocol %d".
QString FormatProtocolVersion(std::int32_t protocol_version);
