// The web-of-trust diagram as it paints: discs on the circle, labels placed
// by quadrant and cut at the outer edge, edges coloured by their start, two
// pixels apart per offset and dashed by the lowest flag bit; and the fill
// from a users snapshot.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/key_session.h"
#include "support/test_users.h"
#include "support/ui/grab.h"
#include "ui/security/web_of_trust/web_of_trust_diagram.h"
#include "ui/security/web_of_trust/web_of_trust_geometry.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>

namespace vc::test {
namespace {

using vc::security::CWebOfTrustDiagram;
using vc::security::DiagramRect;

// The diagram and the tests' own QFontMetrics both take this font, so a label box worked out in a
// test can match the painted one to the pixel. The size is given in pixels rather than points,
// which keeps it independent of the screen's resolution.
QFont FixedFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    return font;
}

// Font and size are set before a user is added, and the widget is painted when the picture is
// asked for. The tests add users and edges, take the picture and only then read positions from
// Users().
struct Diagram
{
    explicit Diagram(int width, int height)
    {
        diagram.SetLabelFont(FixedFont());
        diagram.resize(width, height);
    }
    QImage Picture() { return GrabImage(&diagram); }
    CWebOfTrustDiagram diagram;
};

// A pixel that is not pure white counts, so the pale rim of smoothed text is enough. QRect's
// right() and bottom() are the last pixels inside, hence the inclusive loops. The clamping keeps
// pixelColor within the image, and an empty area gives false.
bool AnyInk(const QImage& image, const QRect& area)
{
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return true;
    return false;
}

// Right and bottom of a DiagramRect lie one past the last pixel: left 190 and right 200 give a
// width of 10, the pixels 190 to 199.
QRect Box(const DiagramRect& box)
{
    return QRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
}

TEST(WebOfTrustDiagram, WithoutUsersTheClientAreaIsWhite)
{
    Diagram d(120, 80);
    EXPECT_EQ(CountPixels(d.Picture(), Qt::white), 120 * 80);
}

TEST(WebOfTrustDiagram, OneUserSitsRightOfTheCentreAtTheTruncatedRadius)
{
    // 201 x 101: the square 50..151 less 10 each side, centre (100, 50), radius (141 - 60) / 2 = 40.5.
    Diagram d(201, 101);
    d.diagram.AddUser(QStringLiteral("a"));
    const QImage picture = d.Picture();
    ASSERT_EQ(d.diagram.Users().size(), 1u);
    EXPECT_EQ(QPoint(d.diagram.Users()[0].x, d.diagram.Users()[0].y), QPoint(100 + 40, 50));
    EXPECT_EQ(picture.pixelColor(140, 50), QColor(Qt::black));
    // The disc does not reach the centre and a lone user has no edge, so this pixel stays
    // background.
    EXPECT_EQ(picture.pixelColor(100, 50), QColor(Qt::white));
}

TEST(WebOfTrustDiagram, FourUsersSitRightTopLeftAndBottomWithTheirLabels)
{
    Diagram d(200, 200);
    const QString names[] = {QStringLiteral("east"), QStringLiteral("north"), QStringLiteral("west"),
                             QStringLiteral("south")};
    for (const QString& name : names)
        d.diagram.AddUser(name);
    const QImage picture = d.Picture();
    // Users go counter-clockwise from the right, here in quarter turns. The discs lie 80 pixels
    // from the centre, 20 in from the edge, where the 101 pixel high widget above has 10: the
    // inset grows with the client.
    const QPoint discs[] = {{180, 100}, {100, 20}, {20, 100}, {100, 180}};
    // Each anchor is its disc moved 10 pixels further from the centre: x from 180 to 190 on the
    // right, y from 20 to 10 at the top.
    const QPoint anchors[] = {{190, 100}, {100, 10}, {10, 100}, {100, 190}};
    const QFontMetrics metrics(FixedFont());
    const DiagramRect client{0, 0, 200, 200};
    const auto circle = vc::security::CircleInClient(client);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(QPoint(d.diagram.Users()[i].x, d.diagram.Users()[i].y), discs[i]);
        EXPECT_EQ(picture.pixelColor(discs[i]), QColor(Qt::black));
        const auto placement = vc::security::PlaceUser(circle, i, 4);
        EXPECT_EQ(placement.anchor, anchors[i]);
        const int w = metrics.horizontalAdvance(names[i]);
        const int h = metrics.height();
        const DiagramRect box = vc::security::LabelBox(placement, QSize(w, h), client);
        // The far edge is the near edge plus h, not the centre plus h / 2, so an odd height
        // survives the integer division: h = 13 gives 94 to 107. The min and max cut the side
        // labels at the client's edges, which leaves them at most 10 pixels.
        const DiagramRect expected[] = {
            {190, 100 - h / 2, std::min(190 + w, 200),
             100 - h / 2 + h},                                       // vertically centred, from the anchor
            {100 - w / 2, 10 - h, 100 - w / 2 + w, 10},              // centred above
            {std::max(10 - w, 0), 100 - h / 2, 10, 100 - h / 2 + h}, // vertically centred, ending at it
            {100 - w / 2, 190, 100 - w / 2 + w, 190 + h},            // centred below
        };
        EXPECT_EQ(Box(box), Box(expected[i]));
        EXPECT_TRUE(AnyInk(picture, Box(box).intersected(QRect(0, 0, 200, 200))));
    }
}

TEST(WebOfTrustDiagram, ALongRightHandLabelIsCutAtTheEdgeWithAnEllipsis)
{
    Diagram d(201, 101);
    const QString name = QStringLiteral("a-very-long-user-name-that-cannot-fit");
    d.diagram.AddUser(name);
    const QImage picture = d.Picture();
    // Anchor 10 pixels right of the disc at (140, 50); the box ends at the client's edge.
    const QFontMetrics metrics(FixedFont());
    const QRect box(150, 50 - metrics.height() / 2, 201 - 150, metrics.height());
    // Images of different size or format compare as unequal, so both are taken from the picture.
    // The text is drawn at the same coordinates as in the widget.
    QImage expected(picture.size(), picture.format());
    expected.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&expected);
        painter.setFont(FixedFont());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(name, Qt::ElideRight, box.width()));
    }
    // Without this check the comparison below would also hold for a name that fits uncut.
    EXPECT_TRUE(metrics.elidedText(name, Qt::ElideRight, box.width()).endsWith(QChar(0x2026)));
    EXPECT_EQ(picture.copy(box), expected.copy(box));
}

TEST(WebOfTrustDiagram, EdgesWithOffsetsZeroAndOneRunTwoPixelsApart)
{
    Diagram d(201, 101);
    d.diagram.AddUser(QStringLiteral("a")); // at (140, 50)
    d.diagram.AddUser(QStringLiteral("b")); // at (60, 50)
    d.diagram.AddEdge(QStringLiteral("a"), QStringLiteral("b"), 0, 0x01, 0);
    d.diagram.AddEdge(QStringLiteral("b"), QStringLiteral("a"), 0, 0x01, 1);
    const QImage picture = d.Picture();
    // Both discs lie on row 50, so the edge with offset 0 runs along that row, and x = 100 is
    // halfway between them.
    EXPECT_EQ(picture.pixelColor(100, 50), CWebOfTrustDiagram::ColourOfUser(0));
    EXPECT_EQ(picture.pixelColor(100, 51), QColor(Qt::white));
    // Offset 1 moves the line down to row 50 + 2. The edge runs the opposite way, so its colour is
    // that of b, user 1.
    EXPECT_EQ(picture.pixelColor(100, 52), CWebOfTrustDiagram::ColourOfUser(1));
    // An edge counts for both its ends: a starts one of the two and ends the other.
    EXPECT_EQ(d.diagram.EdgesOf(QStringLiteral("a"))->size(), 2u);
}

TEST(WebOfTrustDiagram, TheLowestPenBitChoosesTheDashPattern)
{
    // The ranges do not overlap, so a count tells the patterns apart. 0x01 must ink all 50 pixels.
    // 0x06 holds the bits 0x02 and 0x04 and must land in 26 to 42, not in the range of 0x04 alone,
    // which shows that the lower bit decides.
    const struct
    {
        std::uint32_t flags;
        int minimum;
        int maximum;
    } cases[] = {{0x01, 50, 50}, {0x06, 26, 42}, {0x04, 10, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Diagram d(201, 101);
        d.diagram.AddUser(QStringLiteral("a"));
        d.diagram.AddUser(QStringLiteral("b"));
        d.diagram.AddEdge(QStringLiteral("a"), QStringLiteral("b"), 0, c.flags, 0);
        // The strip covers x = 75 to 124, clear of the discs at 60 and 140, so only pixels of the
        // line are counted.
        const QImage row = d.Picture().copy(QRect(75, 50, 50, 1));
        const int inked = CountPixels(row, CWebOfTrustDiagram::ColourOfUser(0));
        EXPECT_GE(inked, c.minimum);
        EXPECT_LE(inked, c.maximum);
    }
}

TEST(WebOfTrustDiagram, HighlightedDiscsTakeTheirUsersColour)
{
    Diagram d(201, 101);
    d.diagram.AddUser(QStringLiteral("a"));
    d.diagram.AddUser(QStringLiteral("b"));
    d.diagram.SetHighlighted(1, true);
    const QImage picture = d.Picture();
    EXPECT_EQ(picture.pixelColor(140, 50), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(60, 50), CWebOfTrustDiagram::ColourOfUser(1));
}

TEST(WebOfTrustDiagram, TheSnapshotGivesOneEdgePerSignatureFromSignerToSignedUser)
{
    KeySession keys;
    auto alice = make_user_with_keys(keys.crypto, "alice", "alice pass phrase");
    auto bob = make_user_with_keys(keys.crypto, "bob", "bob pass phrase");
    auto carol = make_user_with_keys(keys.crypto, "carol", "carol pass phrase");
    // The signing comes first because the users are moved into the snapshot below, which leaves
    // these pointers empty. The last argument shows up in the edge's flags: false gives 0x01, true
    // gives 0x02.
    alice->sign_user_key_set(*bob, keys.crypto, false);
    carol->sign_user_key_set(*bob, keys.crypto, false);
    bob->sign_user_key_set(*carol, keys.crypto, true);
    bob->trust_path.level = kTrustFull;
    carol->trust_path.level = kTrustIndirect;
    vellumcrest_user_info snapshot;
    snapshot.add(std::move(alice));
    snapshot.add(std::move(bob));
    snapshot.add(std::move(carol));

    CWebOfTrustDiagram diagram;
    // A user from before the fill must be gone afterwards; IndexOf gives -1 for an unknown name.
    diagram.AddUser(QStringLiteral("left over"));
    diagram.FillFromSnapshot(snapshot);
    ASSERT_EQ(diagram.Users().size(), 3u);
    EXPECT_EQ(diagram.Users()[1].name, QStringLiteral("bob"));
    EXPECT_EQ(diagram.IndexOf(QStringLiteral("left over")), -1);
    const struct
    {
        int from, to;
        std::uint32_t flags;
        int offset;
    } expected[] = {{0, 1, 0x01, 0}, {2, 1, 0x01, 0}, {1, 2, 0x02, 1}};
    // The edges come grouped by the signed user: bob's two, then carol's one. Bob and carol signed
    // each other, so the second edge between them takes offset 1 and is not painted over the
    // first.
    ASSERT_EQ(diagram.Edges().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto& edge = diagram.Edges()[i];
        EXPECT_EQ(edge.from, expected[i].from);
        EXPECT_EQ(edge.to, expected[i].to);
        EXPECT_EQ(edge.flags, expected[i].flags);
        EXPECT_EQ(edge.offset, expected[i].offset);
    }
    EXPECT_FALSE(diagram.IsHighlighted(0));
    // Full trust highlights bob; carol's indirect trust does not.
    EXPECT_TRUE(diagram.IsHighlighted(1));
    EXPECT_FALSE(diagram.IsHighlighted(2));
}

TEST(WebOfTrustDiagramDeathTest, AnEdgeWithoutPenBitsIsFatal)
{
    // The death test matches its pattern against what the dying process writes to stderr, so the
    // hook sends the fatal report there. It is installed inside the tested statement and leaves
    // the parent process unchanged.
    const auto to_stderr = [](const char* text) { std::fputs(text, stderr); };
    EXPECT_DEATH_IF_SUPPORTED(
        {
            SetFatalReportHook(to_stderr);
            Diagram d(100, 100);
            d.diagram.AddUser(QStringLiteral("a"));
            d.diagram.AddUser(QStringLiteral("b"));
            d.diagram.AddEdge(QStringLiteral("a"), QStringLiteral("b"), 0, 0x20, 0);
            d.Picture();
        },
        "CWebOfTrustDiagram::Redraw");
}

} // namespace
} // namespace vc::test
