// A kept picture's style words: one number per style object, the same each
// time it is asked, a proxy's words ending with its base style's, and a
// style made where a deleted one lived never taken for it.
#include "ui/components/painting/picture_key_words.h"

#include <QCommonStyle>
#include <QProxyStyle>

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace style_words_test {

std::vector<quint64> StyleWords(QStyle* style)
{
    std::vector<quint64> words;
    AddStyleWords(words, style);
    return words;
}

TEST(StyleWords, TellStyleObjectsApart)
{
    QCommonStyle first;
    QCommonStyle second;
    auto* base = new QCommonStyle();
    QProxyStyle proxy(base); // owns base

    struct Case
    {
        const char* name;
        std::vector<quint64> words;
        std::vector<quint64> expected;
    };
    const std::vector<quint64> first_words = StyleWords(&first);
    const std::vector<quint64> base_words = StyleWords(base);
    ASSERT_EQ(first_words.size(), 1u);
    ASSERT_EQ(base_words.size(), 1u);
    const Case cases[] = {
        {"the same style again", StyleWords(&first), first_words},
        {"a proxy: its own number, then its base's",
         StyleWords(&proxy),
         {StyleWords(&proxy).front(), base_words.front()}},
        {"no style", StyleWords(nullptr), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.words, c.expected) << c.name;
    EXPECT_NE(StyleWords(&second), first_words);
    EXPECT_NE(StyleWords(&proxy).front(), base_words.front());
}

TEST(StyleWords, AStyleMadeWhereADeletedOneLivedGetsANewNumber)
{
    alignas(QCommonStyle) unsigned char place[sizeof(QCommonStyle)];
    auto* gone = new (place) QCommonStyle();
    const std::vector<quint64> gone_words = StyleWords(gone);
    gone->~QCommonStyle();
    auto* made = new (place) QCommonStyle();
    EXPECT_NE(StyleWords(made), gone_words);
    EXPECT_EQ(StyleWords(made), StyleWords(made));
    made->~QCommonStyle();
}

} // namespace style_words_test
