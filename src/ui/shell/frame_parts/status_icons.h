#pragma once
// The status bar's eleven 16 x 16 pictures, drawn by the program itself so
// that none can be missing: the connection states, the two pictures of a
// running transaction, bytes sent and received, and the secure-delete queue.
#include <QPixmap>

namespace vc::shell {

enum class StatusIcon {
    Online,
    Disconnected,
    Offline,
    TransactionFirst,
    TransactionSecond,
    BytesSent,
    BytesReceived,
    SecureDeleteIdle,
    SecureDeleteWorkingFirst,
    SecureDeleteWorkingSecond,
    SecureDeleteError,
};

inline constexpr int kStatusIconCount = 11;
inline constexpr int kStatusIconSize = 16;

// Drawn once per process and kept.
QPixmap DrawStatusIcon(StatusIcon icon);

} // namespace vc::shell
