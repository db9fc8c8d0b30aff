// The folders of the filter tree come from the documents' headers, which
// other users write: a folder name of any length or any number of lines is
// shown by the rule for outside text, as every other view of another user's
// words.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "ui/components/text/shown_outside_text.h"

#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace vc::test::doc_folder_long_names_test {
namespace {

// Room for a filter's own words around a name (its count of documents).
constexpr qsizetype kRoomForCounts = 64;

TEST(DocFolderLongNames, AColleaguesFolderNameIsShownWithinTheBound)
{
    const struct
    {
        const char* what;
        QString name;
    } cases[] = {
        {"one long line", QString(256 * 1024, u'f')},
        {"many short lines", QStringLiteral("f\n").repeated(20'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilterTreeFixture f;
        ASSERT_NE(f.view.AddPath(1, false, {QStringLiteral("Projects"), c.name}), 0u);
        qsizetype longest = 0;
        for (QTreeWidgetItemIterator it(&f.view); *it != nullptr; ++it) {
            longest = std::max(longest, (*it)->text(0).size());
            longest = std::max(longest, (*it)->toolTip(0).size());
        }
        EXPECT_LE(longest, kMaximumShownOutsideTextLength + kRoomForCounts) << "longest text of the tree";
    }
}

} // namespace
} // namespace vc::test::doc_folder_long_names_test
