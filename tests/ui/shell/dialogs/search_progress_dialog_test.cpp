// The match line every area's search progress dialog shows.
#include "ui/shell/dialogs/search_progress_dialog.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstddef>

namespace vc::test::search_progress_dialog_test {
namespace {

// Just the count 1 takes the singular. 11 and 21 also end in 1 and still read "matches", so a rule
// that went by the last digit would fail here.
TEST(SearchProgressDialog, MatchTextSaysMatchOrMatches)
{
    const struct
    {
        std::size_t matches;
        const char* text;
    } cases[] = {
        {0, "0 matches."}, {1, "1 match."}, {2, "2 matches."}, {11, "11 matches."}, {21, "21 matches."}};
    for (const auto& c : cases)
        EXPECT_EQ(CSearchProgressDialog::MatchText(c.matches), QString::fromUtf8(c.text));
}

} // namespace
} // namespace vc::test::search_progress_dialog_test
