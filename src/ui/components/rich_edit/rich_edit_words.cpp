/*
 * Finds words and links in plain text as half-open ranges of UTF-16 positions, and recases
 * spelling suggestions. WordsToCheck and WordAt both cut the text at white space and pass the run
 * through TrimToLetters, so a word found at a position has the same bounds as in a check of the
 * whole text. Nothing is kept between calls but the compiled link pattern.
 */
#include "ui/components/rich_edit/rich_edit_words.h"

#include <QRegularExpression>

bool IsAsciiLetter(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z');
}

TextRange TrimToLetters(const QString& text, TextRange range)
{
    // A range without a letter is used up here, start meeting end, and comes back empty.
    while (range.start < range.end && !IsAsciiLetter(text.at(range.start)))
        ++range.start;
    while (range.end > range.start && !IsAsciiLetter(text.at(range.end - 1)))
        --range.end;
    return range;
}

std::vector<TextRange> WordsToCheck(const QString& text)
{
    std::vector<TextRange> words;
    const int length = static_cast<int>(text.size());
    int position = 0;
    while (position < length) {
        while (position < length && text.at(position).isSpace())
            ++position;
        const int start = position;
        while (position < length && !text.at(position).isSpace())
            ++position;
        const TextRange word = TrimToLetters(text, {start, position});
        // A run such as "123" or "--" trims to nothing and is no word.
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

TextRange WordAt(const QString& text, int position)
{
    const int length = static_cast<int>(text.size());
    if (position < 0 || position > length)
        return {};
    // The end of the text is tested first, since there is no character to read there. In "see
    // cat." position 8 steps back to the full stop at 7, the run is 4 to 8, and trimming leaves
    // "cat", 4 to 7.
    if (position == length || text.at(position).isSpace()) {
        if (position == 0 || text.at(position - 1).isSpace())
            return {};
        --position;
    }
    int start = position;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    int end = position;
    while (end < length && !text.at(end).isSpace())
        ++end;
    return TrimToLetters(text, {start, end});
}

std::vector<TextRange> FindLinks(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral("(?<![A-Za-z0-9])(?:https?://|mailto:)[^\\s<>\"{}|\\\\^`\\[\\]]+"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<TextRange> links;
    auto matches = address.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        TextRange link{static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedEnd())};
        // A sentence's full stop or a closing bracket after an address is
        // not part of it.
        while (link.end > link.start && QStringLiteral(".,;:!?)'").contains(text.at(link.end - 1)))
            --link.end;
        const QString scheme_only = text.mid(link.start, link.length()).toLower();
        if (scheme_only == u"http://" || scheme_only == u"https://" || scheme_only == u"mailto:")
            continue;
        links.push_back(link);
    }
    return links;
}

QString AdaptSuggestionCase(const QString& typed, const QString& suggestion)
{
    bool has_upper = false;
    bool has_lower = false;
    bool later_upper = false;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar character = typed.at(i);
        if (character.isUpper()) {
            has_upper = true;
            if (i > 0)
                later_upper = true;
        }
        if (character.isLower())
            has_lower = true;
    }
    if (!has_upper)
        return suggestion.toLower();
    // A single capital such as "I" ends here, not in the capitalised case below.
    if (!has_lower)
        return suggestion.toUpper();
    // The word has both cases by now, so with no later capital the one seen stands first: "Teh"
    // gives "The", while "tEh" falls through.
    if (!typed.isEmpty() && !typed.at(0).isLower() && !later_upper) {
        QString capitalised = suggestion.toLower();
        if (!capitalised.isEmpty())
            capitalised[0] = capitalised.at(0).toUpper();
        return capitalised;
    }
    return suggestion;
}
