/*
 * Turns a screen point into a process id and checks that id against the list of live peers. On X11
 * the path runs from the root window to its child under the point, then down through that child's
 * own children until a window names its process. Each failed step ends in -1, which the peer check
 * answers with no, and in a build without X11 support -1 is the sole result.
 */
#include "ui/shell/filter_tree/client_window_probe.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

#if defined(VC_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define VC_PROBE_X11 1
#endif
#endif

namespace vc::shell {

#if defined(VC_PROBE_X11)
namespace {

struct FreeReply
{
    // xcb allocates replies with malloc and leaves them to the caller, hence free rather than
    // delete.
    void operator()(void* reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

std::int64_t ProcessOfWindow(xcb_connection_t* connection, xcb_atom_t pid_atom, xcb_window_t window)
{
    const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // A window without the property still gets a reply, with format 0 and no bytes, so the shape
    // is tested before the value is read as one 32-bit number.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4)
        return -1;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
}

// The window manager's frame holds the client's own window; the process is
// named on that one, a level or two below the frame.
std::int64_t ProcessBelow(xcb_connection_t* connection, xcb_atom_t pid_atom, xcb_window_t window, int depth)
{
    const std::int64_t pid = ProcessOfWindow(connection, pid_atom, window);
    // An id on the window itself ends the search. Starting at depth 2, the frame, its children and
    // its grandchildren are asked, and nothing deeper.
    if (pid > 0 || depth == 0)
        return pid;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return -1;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // The server lists children from bottom to top, so counting down tries the topmost window
    // first.
    for (int i = xcb_query_tree_children_length(tree.get()); i-- > 0;) {
        const std::int64_t found = ProcessBelow(connection, pid_atom, children[i], depth - 1);
        if (found > 0)
            return found;
    }
    return -1;
}

} // namespace
#endif

std::int64_t PlatformClientWindowProbe::WindowProcessAtPoint(const QPoint& screen_point)
{
#if defined(VC_PROBE_X11)
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 =
        application != nullptr ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return -1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr)
        return -1;
    static constexpr char kPidAtom[] = "_NET_WM_PID";
    // The 1 asks for the atom only if it already exists; if no one has interned the name, no
    // window can carry the property. The length leaves out the terminating zero.
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof(kPidAtom) - 1, kPidAtom), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return -1;
    const Reply<xcb_translate_coordinates_reply_t> under(xcb_translate_coordinates_reply(
        connection,
        xcb_translate_coordinates(connection, screen->root, screen->root,
                                  static_cast<std::int16_t>(screen_point.x()),
                                  static_cast<std::int16_t>(screen_point.y())),
        nullptr));
    if (!under || under->child == XCB_WINDOW_NONE)
        return -1;
    return ProcessBelow(connection, atom->atom, under->child, 2);
#else
    (void)screen_point;
    return -1;
#endif
}

bool PlatformClientWindowProbe::IsClientWindowAtPoint(const QPoint& screen_point) const
{
    const std::int64_t pid = WindowProcessAtPoint(screen_point);
    // Calling an empty std::function would throw, so a missing peer list counts as no peers.
    if (pid <= 0 || !live_peers_)
        return false;
    const std::vector<std::int64_t> peers = live_peers_();
    return std::find(peers.begin(), peers.end(), pid) != peers.end();
}

} // namespace vc::shell
