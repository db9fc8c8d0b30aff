#pragma once
// Text from outside (another user's words, the office's texts) as a view
// shows it. Qt lays out on the interface thread all that a text view or a
// label is given, at a cost that grows faster than the text in several
// shapes (a million short lines, one line of megabytes, a letter under
// thousands of marks, an endless chain of emoji and joiners), and holds
// memory many times the text while it does. Every view of such a text
// therefore shows it by one rule:
//
// - at most kMostShownLines lines and kMostShownCharacters UTF-16 units of
//   it, cut between two characters as a person sees them. A line ends at LF,
//   CR, CR LF, U+2028, U+2029 (and U+FDD0, U+FDD1, which a text document
//   takes as paragraph breaks). What is left out is only counted; a view
//   names it in a note line (LeftOutNote) that says where the whole text is;
// - each character keeps at most kMostCombiningMarks marks
//   (combining_marks.h);
// - a character still longer than kLongestShownCharacter units (a chain of
//   emoji and joiners, a run of Hangul jamo) gets a zero-width space after
//   every kLongestShownCharacter units, where Qt ends the character and may
//   break the line; no character of a real script is that long;
// - a view wraps anywhere once the shown text holds a run without a break
//   beyond kLongestWrappedRun (long_words.h).
//
// The shown text costs time linear in the part of the text it reads (all of
// it to count what is left out) and never holds more than the bound. What
// the program stores or saves (the chat log's RTF, the message archive, a
// field written back) keeps the whole text (the chat log keeps a flood of
// marks cut as it shows it); views keep it for Copy (outside_text_views.h).
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// The most lines, and UTF-16 units, of one outside text a view lays out.
inline constexpr qsizetype kMostShownLines = 2'000;
inline constexpr qsizetype kMostShownCharacters = 65'536;
// The longest character (grapheme cluster) shown whole, in UTF-16 units:
// twice the longest a letter with kMostCombiningMarks marks beyond the
// basic plane takes.
inline constexpr qsizetype kLongestShownCharacter = 64;

// The most UTF-16 units (the "…" included) a label or a one-line field
// shows of an outside text.
inline constexpr qsizetype kMaximumShownOutsideTextLength = 4096;

struct ShownTextBound
{
    qsizetype lines = kMostShownLines;
    qsizetype characters = kMostShownCharacters;
};

struct ShownText
{
    QString text;                      // what the view lays out, the note not included
    qsizetype left_out_characters = 0; // code points of the text beyond the cut
    qsizetype left_out_lines = 0;      // lines begun beyond the cut

    bool Cut() const { return left_out_characters > 0; }
};

// The text as a view shows it by the rule above, within the bound.
ShownText BoundOutsideText(QStringView text, ShownTextBound bound = {});

// The note a view puts on a line of its own after a cut text: how much is
// left out, and `where` the whole text can be had (a sentence).
QString LeftOutNote(const ShownText& shown, const QString& where);

// A label's or a one-line field's form of the rule: the text itself (its
// marks and characters bounded as above) when it fits in `most` units and
// kMostShownLines lines, else its longest start that ends on a character
// boundary and leaves room for the "…" that follows it. Line breaks stay as
// written.
QString ShownOutsideText(QStringView text, qsizetype most = kMaximumShownOutsideTextLength);

// The same for a UTF-8 text (a record's field), of which only the start is
// read when it is longer than the bound can show; as a QString, and in UTF-8
// for the texts of the tree and list controls.
QString ShownOutsideTextFromUtf8(std::string_view text, qsizetype most = kMaximumShownOutsideTextLength);
std::string ShownOutsideTextUtf8(std::string_view text, qsizetype most = kMaximumShownOutsideTextLength);
