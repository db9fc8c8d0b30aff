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
