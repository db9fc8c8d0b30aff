// Splitting search texts into terms, the e-mail syntax test, and the decimal
// text of an integer: the Qt-free helpers the search workers call.
#include "ui/components/shell/shell_text.h"

#include <gtest/gtest.h>

namespace {

using Terms = std::vector<std::string>;

TEST(ParseSearchString, SplitsOnSeparatorsAndKeepsQuotedTextTogether)
{
    struct Case
    {
        std::string text;
        Terms terms;
    };
    const Case cases[] = {
        {"report \"annual plan\";notes", {"report", "annual plan", "notes"}},
        // A quote ends the term it stands in, so a word splits around it.
        {"don't", {"don", "t"}},
        // Either quote closes what either opened.
        {"\"mixed' after", {"mixed", "after"}},
        // An unclosed quote keeps blanks, commas and semicolons in the last term.
        {"plan \"a, b; c ", {"plan", "a, b; c "}},
        {",; ,;", {}},
        {"", {}},
        {"\"\"''", {}},
        {"a,,b", {"a", "b"}},
        // Nothing is trimmed or lower-cased; high-bit bytes are ordinary characters.
        {"Caf\xc3\xa9 \xc3\x9c"
         "ber",
         {"Caf\xc3\xa9", "\xc3\x9c"
                         "ber"}},
    };
    for (const Case& c : cases) {
        Terms terms;
        ParseSearchString(c.text, terms);
        EXPECT_EQ(terms, c.terms) << c.text;
    }
}

TEST(ParseSearchString, AppendsToTheTermsGiven)
{
    Terms terms{"first"};
    ParseSearchString("second", terms);
    EXPECT_EQ(terms, (Terms{"first", "second"}));
}

TEST(IsValidEmailAddress, ExaminesTheFirstAtSignAndTheFirstFullStopAfterIt)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"a@b.c", true},
        {"first.last@example.org", true},
        {"", false},
        {"@b.c", false},
        {"a@b", false},
        {"a@bc.", false},
        // The first full stop directly follows the at sign; a later one does not help.
        {"a@.b.c", false},
        {"a@.bc", false},
        {"ab.c", false},
        // Only the first at sign counts.
        {"a@b@c.d", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << c.text;
}

TEST(IntToString, GivesTheDecimalText)
{
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToString(2147483647), "2147483647");
}

} // namespace
