// A secret goes into the mail text that carries it as its UTF-8 characters,
// and the text is zeroed once it is done with.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/secure_input/secret_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretText, TheSecretsUtf8CharactersAreAppendedUnchanged)
{
    // A byte that is not valid UTF-8 comes out as U+FFFD: the lone FF becomes one, and the E7 A7
    // of an unfinished three-byte sequence becomes two.
    const struct
    {
        const char* name;
        const char* secret;
        QString expected;
    } cases[] = {
        {"ascii", "correct horse", QStringLiteral("correct horse")},
        {"latin",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         QString::fromUtf8("Grüße")},
        {"cjk and a dash", "\xE7\xA7\x98\xE5\xAF\x86 \xE2\x80\x93 x", QString::fromUtf8("秘密 – x")},
        {"outside the basic plane", "key \xF0\x9F\x94\x91", QString::fromUtf8("key 🔑")},
        {"a stray byte",
         "a\xFF"
         "b",
         QString::fromUtf8("a\xEF\xBF\xBD"
                           "b")},
        {"an unfinished sequence at the end", "ab\xE7\xA7", QString::fromUtf8("ab\xEF\xBF\xBD\xEF\xBF\xBD")},
        {"empty", "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QStringLiteral("Temporary password: ");
        AppendSecret(text, ObfuscatedString(c.secret));
        text += QStringLiteral(".");
        EXPECT_EQ(text, QStringLiteral("Temporary password: ") + c.expected + QStringLiteral("."));
    }
}

TEST(SecretText, ZeroTextOverwritesItsOwnTextAndLeavesASharedCopyToItsHolder)
{
    QString text;
    ReserveSecretText(text, 64);
    AppendSecret(text, ObfuscatedString("secret"));
    // The reserve of 64 holds the ten characters of both appends. Growing would move the text and
    // leave the old characters behind in freed memory.
    const qsizetype capacity = text.capacity();
    AppendSecret(text, ObfuscatedString("more"));
    EXPECT_EQ(text.capacity(), capacity) << "appending within the reserve keeps the block";
    ZeroText(text);
    EXPECT_TRUE(text.isEmpty());

    QString mine = QStringLiteral("kept by ");
    AppendSecret(mine, ObfuscatedString("another"));
    // Copying a QString shares its block, so zeroing in place here would wipe holder as well.
    const QString holder = mine;
    ZeroText(mine);
    EXPECT_TRUE(mine.isEmpty());
    EXPECT_EQ(holder, "kept by another");
}

} // namespace
