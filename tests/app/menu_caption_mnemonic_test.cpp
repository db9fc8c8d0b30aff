// Captions for menu items named from outside: the name shows unchanged, and
// its mnemonic is the first letter or digit its menu has not taken.
#include "app/menu_caption_mnemonic.h"

#include <gtest/gtest.h>

#include <vector>

namespace vc::app {
namespace {

TEST(MenuCaptionMnemonic, TheFirstFreeLetterMarksTheNameAndAnAmpersandShows)
{
    struct Case
    {
        const char* name;
        QSet<QChar> taken;
        const char* caption;
        // The letter taken for it; null: none was free.
        QChar mnemonic;
    };
    const std::vector<Case> cases = {
        {"plain text document", {}, "&plain text document", u'p'},
        {"PDF document", {u'p'}, "P&DF document", u'd'},
        {"HTML document", {u'h', u't'}, "HT&ML document", u'm'},
        {"R&D report", {}, "&R&&D report", u'r'},
        {"R&D report", {u'r'}, "R&&&D report", u'd'},
        {"& 3D", {}, "&& &3D", u'3'},
        {"ab & c", {u'a', u'b', u'c'}, "ab && c", QChar()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        QSet<QChar> taken = c.taken;
        const QString caption = CaptionWithFreeMnemonic(QString::fromUtf8(c.name), taken);
        EXPECT_EQ(caption.toStdString(), c.caption);
        EXPECT_EQ(CaptionMnemonic(caption), c.mnemonic);
        QSet<QChar> expected = c.taken;
        if (!c.mnemonic.isNull())
            expected.insert(c.mnemonic);
        EXPECT_EQ(taken, expected);
    }
}

} // namespace
} // namespace vc::app
