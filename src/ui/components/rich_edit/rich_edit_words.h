#pragma once
// The Qt-free text rules of the secure rich edit: which runs of a text are
// words to check, how a word is trimmed, where web and mail links lie, and how
// a suggestion takes the case of the word it replaces.
//
// Positions are UTF-16 code units of the plain text, which are the positions
// of the rich edit's document.
#include <QString>

#include <vector>

struct TextRange
{
    int start = 0;
    int end = 0; // one past the last character

    int length() const { return end - start; }
    bool empty() const { return end <= start; }
    bool operator==(const TextRange&) const = default;
};

// A word is trimmed of every leading and trailing character that is no ASCII
// letter (A to Z, a to z); inner quotes, hyphens and digits stay.
bool IsAsciiLetter(QChar character);
TextRange TrimToLetters(const QString& text, TextRange range);

// The runs between white space, each trimmed; runs with no letter are left out.
std::vector<TextRange> WordsToCheck(const QString& text);

// The trimmed word around a position: the run of non-white-space holding the
// character at the position, or ending just before it. Empty when there is none.
TextRange WordAt(const QString& text, int position);

// http://, https:// and mailto: addresses (any case), ending at white space or
// at a character no address holds, without trailing punctuation.
std::vector<TextRange> FindLinks(const QString& text);

// The suggestion in the case of the typed word: all lower case when the word
// has no capital, all upper case when it has no small letter, capitalised
// when it starts with a capital and has no later one, otherwise as listed.
QString AdaptSuggestionCase(const QString& typed, const QString& suggestion);
