// The program's image lists: the kinds' strips with magenta transparent, the
// file-type icons cached per extension in its own letter case, the shared
// desktop lists counted by their users, and a wrong kind being fatal.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/images/system_image_list.h"
#include "ui/components/images/vellumcrest_image_list.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(VellumcrestImageList, KindsHoldTheirStripsWithMagentaTransparent)
{
    struct Case
    {
        int kind;
        int count;
        int capacity;
        int grow_by;
    };
    for (const Case& c : {Case{0, 64, 64, 10}, Case{1, 8, 8, 1}}) {
        VellumcrestImageList list(c.kind);
        EXPECT_EQ(list.Count(), c.count) << c.kind;
        EXPECT_EQ(list.Capacity(), c.capacity) << c.kind;
        EXPECT_EQ(list.GrowBy(), c.grow_by) << c.kind;
        for (int index = 0; index < c.count; ++index) {
            const QImage image = list.Image(index).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(16, 16));
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "corner is transparent, index " << index;
            EXPECT_EQ(qAlpha(image.pixel(8, 8)), 255) << "the pictogram is drawn, index " << index;
        }
        EXPECT_TRUE(list.Image(c.count).isNull());
    }
    // Neighbouring pictograms differ, so the icons named by index are told apart.
    VellumcrestImageList general(0);
    EXPECT_NE(general.Image(23).toImage(), general.Image(24).toImage());
}

TEST(VellumcrestImageList, FileIconsCachedPerExtensionInItsOwnCase)
{
    VellumcrestImageList list(1);
    const int first = list.GetFileIconIndex("  report.a.DOC ", true, false);
    EXPECT_EQ(first, 8);
    EXPECT_EQ(list.GetFileIconIndex("b.DOC", true, false), first);
    EXPECT_EQ(list.Count(), 9);
    EXPECT_EQ(list.Capacity(), 9);
    const int lower = list.GetFileIconIndex("c.doc", true, false);
    EXPECT_EQ(lower, 9);
    // Other sizes and states are other keys.
    EXPECT_EQ(list.GetFileIconIndex("d.doc", false, false), 10);
    EXPECT_EQ(list.GetFileIconIndex("e.doc", true, true), 11);
    EXPECT_EQ(list.GetFileIconIndex("f.doc", true, false), lower);
    EXPECT_EQ(list.Count(), 12);
    EXPECT_EQ(list.Image(first).size(), QSize(16, 16));
}

TEST(CSystemImageList, SharedWhileUsedAndPathRules)
{
    const int before = CSystemImageList::UseCount();
    {
        VellumcrestImageList one(0);
        CSystemImageList lists;
        EXPECT_EQ(CSystemImageList::UseCount(), before + 2);
        const int text = lists.GetIconIndex("notes.txt", true, false);
        EXPECT_EQ(lists.GetIconIndex("txt", true, false), text) << "a bare name is an extension";
        EXPECT_EQ(lists.GetIconIndex(".txt", true, false), text) << "a leading dot is an extension";
        EXPECT_EQ(lists.GetIconIndex("other.TXT", true, false), text);
        const int folder = lists.GetIconIndex("Reports/", true, false);
        EXPECT_NE(folder, text);
        EXPECT_NE(lists.GetIconIndex("Reports/", true, true), folder);
        EXPECT_EQ(lists.GetIconIndex("Letters/", true, false), folder);
        EXPECT_NE(lists.GetIconIndex("image.png", true, false), text);
        EXPECT_EQ(lists.Count(false), 0) << "the large list is separate";
    }
    EXPECT_EQ(CSystemImageList::UseCount(), before);
}

TEST(VellumcrestImageListDeathTest, AnotherKindIsFatal)
{
    const auto to_stderr = [](const char* text) { std::fputs(text, stderr); };
    EXPECT_DEATH_IF_SUPPORTED(
        {
            SetFatalReportHook(to_stderr);
            VellumcrestImageList list(2);
        },
        "VellumcrestImageList::VellumcrestImageList");
}

} // namespace

// The criteria marks read at a glance: a green tick (54), a red cross (55),
// a blue arrow (56), drawn as shapes of their own rather than the numbered
// placeholders, and each pointing the way its meaning needs.
TEST(VellumcrestImageList, CriteriaMarksAreATickACrossAndAnArrow)
{
    VellumcrestImageList general(0);
    const auto image = [&](int index) {
        return general.Image(index).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto opaque = [](const QImage& picture, int x, int y) {
        return qAlpha(picture.pixel(x, y)) == 255;
    };
    const auto dominant = [](QRgb pixel) {
        const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
        return r > g && r > b ? 'r' : g > r && g > b ? 'g' : b > r && b > g ? 'b' : '?';
    };
    const QImage tick = image(54);
    const QImage cross = image(55);
    const QImage arrow = image(56);
    EXPECT_EQ(dominant(tick.pixel(8, 8)), 'g');
    EXPECT_EQ(dominant(cross.pixel(8, 8)), 'r');
    EXPECT_EQ(dominant(arrow.pixel(8, 8)), 'b');
    // The cross has both diagonals and an empty centre column top and bottom.
    EXPECT_TRUE(opaque(cross, 4, 4) && opaque(cross, 11, 4) && opaque(cross, 4, 11) && opaque(cross, 11, 11));
    EXPECT_FALSE(opaque(cross, 8, 1));
    // The tick's short stroke is low on the left, its long one high on the right.
    EXPECT_TRUE(opaque(tick, 3, 8) && opaque(tick, 13, 4));
    EXPECT_FALSE(opaque(tick, 3, 3));
    // The arrow points right: its tip is on the right edge, its tail's corners clear.
    EXPECT_TRUE(opaque(arrow, 13, 8) && opaque(arrow, 2, 8));
    EXPECT_FALSE(opaque(arrow, 13, 2));
    EXPECT_FALSE(opaque(arrow, 2, 3));
}
