#pragma once
// Whether the top-level window under a screen point belongs to another
// running client of ours. Only a platform that names a window's process can
// tell (X11 through _NET_WM_PID); elsewhere, Wayland among them, the answer
// is always no.
#include <QPoint>

#include <cstdint>
#include <functional>
#include <vector>

namespace vc::shell {

class ClientWindowProbe
{
public:
    virtual ~ClientWindowProbe() = default;
    virtual bool IsClientWindowAtPoint(const QPoint& screen_point) const = 0;
};

// Asks the windowing system for the process of the window under the point
// and answers yes when it is one of the live peers (the hand-over channel's
// list, given as a function so that tests and the program choose it).
class PlatformClientWindowProbe : public ClientWindowProbe
{
public:
    using LivePeers = std::function<std::vector<std::int64_t>()>;

    explicit PlatformClientWindowProbe(LivePeers live_peers) : live_peers_(std::move(live_peers)) {}

    bool IsClientWindowAtPoint(const QPoint& screen_point) const override;

    // The process of the top-level window under the point, or -1 when the
    // platform cannot tell (not X11, no window, no _NET_WM_PID).
    static std::int64_t WindowProcessAtPoint(const QPoint& screen_point);

private:
    LivePeers live_peers_;
};

} // namespace vc::shell
