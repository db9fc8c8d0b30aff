#pragma once
// The checks of the connect dialog's names and database path that need no
// window.
#include <QString>

#include <cstdint>
#include <optional>

namespace vc::shell {

// TCP ports a connection can use.
inline constexpr std::int32_t kMinPort = 1;
inline constexpr std::int32_t kMaxPort = 65535;
// The keep-alive timeout is how long a connection may stay without a byte from
// the server before the transport ends it (the server probes within it). Less
// than a few seconds ends healthy connections on a slow network; more than an
// hour leaves a dead one unnoticed. A profile without one uses the default.
inline constexpr std::int32_t kMinKeepAliveSeconds = 5;
inline constexpr std::int32_t kMaxKeepAliveSeconds = 3600;
inline constexpr const char* kDefaultKeepAliveText = "30";

// Decimal digits only (no sign, no blanks), in kMinPort..kMaxPort.
std::optional<std::int32_t> ParsePort(const QString& text);
// Decimal digits only, in kMinKeepAliveSeconds..kMaxKeepAliveSeconds.
std::optional<std::int32_t> ParseKeepAliveSeconds(const QString& text);
// Not empty is checked apart; true when the host holds no white space, no
// control or format character (a line break would add lines to a proxy
// request), and no ":", "[" or "]" (the transport takes IPv4 addresses and
// names, and the port from its own field).
bool IsAcceptableHostName(const QString& host);

// The characters a user or office name may not hold (they would break the
// folder names made from them), as the balloon lists them.
QString ForbiddenNameCharacterList();
// Not empty is checked apart; true when the name holds none of the listed
// characters and is a safe folder name (no control characters, not "." or
// "..").
bool IsAcceptableAccountName(const QString& name);

enum class RelativePathResult {
    NotRelative, // the path does not start with "."
    Resolved,    // the path now names a folder below the program's folder
    ParentRefused,
};
// A path starting with "." is taken from the program's folder; ".." is refused.
RelativePathResult ResolveRelativeDatabasePath(const QString& program_folder, QString& path);

} // namespace vc::shell
