// One post to the log pane that carries another user's words split over
// many lines ("Document created by bob: <a name of many lines>") keeps the
// pane within the lines it holds, as many posts of one line each would.
#include "ui/shell/frame_parts/host_log_view.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vc::shell {
namespace {

TEST(HostLogViewLongPost, APostOfManyLinesKeepsThePaneWithinItsLines)
{
    CHostLogView view;
    CHostLogView::PostLogLine(QStringLiteral("Document created by bob: ") +
                                  QStringLiteral("n\n").repeated(5'000),
                              std::nullopt, &view);
    QCoreApplication::sendPostedEvents();
    EXPECT_LE(view.Lines().size(), CHostLogView::kMostItems);
}

} // namespace
} // namespace vc::shell
