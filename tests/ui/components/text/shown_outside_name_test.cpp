// Outside names as boxes show them: layout characters made visible, the
// length bounded, everything else as written.
#include "ui/components/text/shown_outside_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownOutsideName, ControlAndLayoutCharactersAreMadeVisibleAndTheLengthIsBounded)
{
    // The replacement character stands in for one hidden character, not for one byte: carriage
    // return, line feed and tab give three of them, while NEL, two bytes in UTF-8, gives one.
    const QString r(QChar(0xFFFD));
    const struct
    {
        const char* what;
        std::string name;
        QString shown;
    } cases[] = {
        {"plain", "olga", "olga"},
        {"markup stays as written", "olga<b></b><!--", "olga<b></b><!--"},
        {"line breaks and tabs", "olga\r\n\tx", "olga" + r + r + r + "x"},
        {"escape, delete and NEL", "o\x1b[2J\x7f\xc2\x85", "o" + r + "[2J" + r + r},
        {"line separator and a right-to-left override",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xae"
         "c",
         "a" + r + "b" + r + "c"},
        {"letters beyond ASCII", "\xc3\xb6lga \xf0\x9f\x98\x80",
         QString::fromUtf8("\xc3\xb6lga \xf0\x9f\x98\x80")},
        {"exactly the bound", std::string(kMaximumShownNameLength, 'o'),
         QString(kMaximumShownNameLength, 'o')},
        {"longer", std::string(5000, 'o'), QString(kMaximumShownNameLength, 'o') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The three dots come on top of the bound: 5000 letters show as kMaximumShownNameLength
        // letters plus the dots, and a name of just the bound gets none.
        EXPECT_EQ(ShownOutsideName(c.name), c.shown);
    }
}

TEST(ShownOutsideName, ACharacterBeyondTheBasicPlaneIsNeverCutInTwo)
{
    // One place is left before the bound when the first emoji comes, and that emoji takes two
    // UTF-16 units. It is expected whole, with the other two replaced by the dots.
    std::string name(kMaximumShownNameLength - 1, 'o');
    for (int i = 0; i < 3; ++i)
        name += "\xf0\x9f\x98\x80";
    const QString shown = ShownOutsideName(name);
    EXPECT_EQ(shown,
              QString(kMaximumShownNameLength - 1, 'o') + QString::fromUtf8("\xf0\x9f\x98\x80") + "...");
}

} // namespace
