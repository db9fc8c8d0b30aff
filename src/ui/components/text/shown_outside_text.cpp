#include "ui/components/text/shown_outside_text.h"

#include "ui/components/rich_edit/combining_marks.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

using combining_marks_detail::AppendMarkRun;
using combining_marks_detail::CodePointAt;
using combining_marks_detail::IsMark;

constexpr char16_t kEllipsis = u'\u2026';
constexpr char16_t kZeroWidthSpace = u'\u200B';

// How many units of the text that follows the cut are enough to tell
// whether the cut falls between two characters: the rest of a character
// never shown whole.
constexpr qsizetype kLookAhead = kLongestShownCharacter;

bool IsLineEnd(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == 0x2028 || unit == 0x2029 || unit == 0xFDD0 ||
           unit == 0xFDD1;
}

// The start of the text within `units` and `lines`, marks capped, and where
// in the text it stops. It remembers where its last pieces (a code point, a
// CR LF, a run of marks) began, in it and in the text, so that a cut can
// move back over them.
struct Start
{
    struct Piece
    {
        qsizetype shown = 0;
        qsizetype at = 0;
    };
    // Each piece is at least one unit long: these reach back further than a
    // character is shown whole.
    static constexpr qsizetype kPieces = kLongestShownCharacter + 2;

    QString text;
    qsizetype end = 0;
    Piece pieces[kPieces];
    qsizetype piece_count = 0;

    void Append(QStringView piece, qsizetype at)
    {
        pieces[piece_count % kPieces] = {text.size(), at};
        ++piece_count;
        text.append(piece);
    }

    // Where in the text the piece that begins at `shown` began; -1 when it
    // is no longer remembered.
    qsizetype OriginOf(qsizetype shown) const
    {
        for (qsizetype back = 0; back < std::min(piece_count, kPieces); ++back) {
            const Piece& piece = pieces[(piece_count - 1 - back) % kPieces];
            if (piece.shown == shown)
                return piece.at;
            if (piece.shown < shown)
                break;
        }
        return -1;
    }
};

Start TakeStart(QStringView text, qsizetype units, qsizetype lines)
{
    Start start;
    start.text.reserve(std::min(text.size(), units));
    QString& out = start.text;
    qsizetype line = 1;
    qsizetype at = 0;
    QString run;
    while (at < text.size()) {
        const char16_t unit = text.at(at).unicode();
        if (IsLineEnd(unit)) {
            const qsizetype length =
                unit == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n' ? 2 : 1;
            if (line >= lines || out.size() + length > units)
                break;
            start.Append(text.sliced(at, length), at);
            at += length;
            ++line;
            continue;
        }
        qsizetype length = 1;
        if (IsMark(CodePointAt(text, at, length))) {
            run.clear();
            const qsizetype end = AppendMarkRun(run, text, at);
            if (out.size() + run.size() > units)
                break;
            start.Append(run, at);
            at = end;
            continue;
        }
        if (out.size() + length > units)
            break;
        start.Append(text.sliced(at, length), at);
        at += length;
    }
    start.end = at;
    return start;
}

// Moves a cut that falls inside a character back to the character's start,
// unless the character is one that is shown in pieces anyway.
void CutBetweenCharacters(Start& start, QStringView text)
{
    if (start.end >= text.size() || start.text.isEmpty())
        return;
    QString around = start.text;
    around.append(text.sliced(start.end, std::min(kLookAhead, text.size() - start.end)));
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, around);
    characters.setPosition(start.text.size());
    if (characters.isAtBoundary())
        return;
    const qsizetype previous = std::max<qsizetype>(characters.toPreviousBoundary(), 0);
    if (start.text.size() - previous > kLongestShownCharacter)
        return;
    // What is dropped is left out: the end moves back to where it began.
    const qsizetype origin = start.OriginOf(previous);
    if (origin < 0)
        return;
    start.text.truncate(previous);
    start.end = origin;
}

// The text with a zero-width space after every kLongestShownCharacter units
// of each longer character, and how many it got.
qsizetype SplitLongCharacters(QString& text)
{
    if (text.size() <= kLongestShownCharacter)
        return 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    QString split;
    qsizetype spaces = 0;
    qsizetype previous = 0;
    for (qsizetype at = characters.toNextBoundary(); at >= 0; at = characters.toNextBoundary()) {
        if (at - previous > kLongestShownCharacter) {
            if (spaces == 0) {
                split.reserve(text.size() + text.size() / kLongestShownCharacter + 1);
                split.append(QStringView(text).first(previous));
            }
            qsizetype piece = previous;
            while (at - piece > kLongestShownCharacter) {
                qsizetype cut = piece + kLongestShownCharacter;
                if (text.at(cut).isLowSurrogate())
                    --cut;
                split.append(QStringView(text).sliced(piece, cut - piece));
                split.append(QChar(kZeroWidthSpace));
                ++spaces;
                piece = cut;
            }
            split.append(QStringView(text).sliced(piece, at - piece));
        } else if (spaces > 0) {
            split.append(QStringView(text).sliced(previous, at - previous));
        }
        previous = at;
    }
    if (spaces > 0)
        text = std::move(split);
    return spaces;
}

} // namespace

ShownText BoundOutsideText(QStringView text, ShownTextBound bound)
{
    const qsizetype lines = std::max<qsizetype>(bound.lines, 1);
    qsizetype units = std::max<qsizetype>(bound.characters, 0);
    Start start = TakeStart(text, units, lines);
    CutBetweenCharacters(start, text);
    qsizetype spaces = SplitLongCharacters(start.text);
    // The spaces take room of their own: a second, shorter start leaves it,
    // and holds no more long characters than the first.
    if (start.text.size() > units) {
        units -= spaces;
        start = TakeStart(text, units, lines);
        CutBetweenCharacters(start, text);
        spaces = SplitLongCharacters(start.text);
    }
    ShownText shown;
    shown.text = std::move(start.text);
    for (qsizetype at = start.end; at < text.size(); ++at) {
        const QChar unit = text.at(at);
        if (!unit.isLowSurrogate() || at == start.end || !text.at(at - 1).isHighSurrogate())
            ++shown.left_out_characters;
        if (IsLineEnd(unit.unicode()) && !(unit == u'\n' && at > start.end && text.at(at - 1) == u'\r'))
            ++shown.left_out_lines;
    }
    // A line end counts as a line left out when a line follows it.
    if (shown.left_out_lines > 0 && IsLineEnd(text.back().unicode()))
        --shown.left_out_lines;
    return shown;
}

QString LeftOutNote(const ShownText& shown, const QString& where)
{
    const QString what =
        shown.left_out_lines > 0
            ? QStringLiteral("[%1 more characters in %2 more lines are not shown here. %3]")
                  .arg(shown.left_out_characters)
                  .arg(shown.left_out_lines)
            : QStringLiteral("[%1 more characters are not shown here. %2]").arg(shown.left_out_characters);
    return what.arg(where);
}

QString ShownOutsideText(QStringView text, qsizetype most)
{
    if (most < 1)
        return QString();
    ShownText shown = BoundOutsideText(text, {kMostShownLines, most});
    if (!shown.Cut())
        return std::move(shown.text);
    shown = BoundOutsideText(text, {kMostShownLines, most - 1});
    shown.text.append(QChar(kEllipsis));
    return std::move(shown.text);
}

QString ShownOutsideTextFromUtf8(std::string_view text, qsizetype most)
{
    // Each UTF-16 unit shown takes at most three bytes: beyond that start,
    // the text only adds to what is cut, a flood of marks aside, which the
    // rule cuts down anyway.
    const std::size_t enough = static_cast<std::size_t>(std::max<qsizetype>(most, 1)) * 3 + 4;
    if (text.size() <= enough)
        return ShownOutsideText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), most);
    if (most < 1)
        return QString();
    std::size_t start = enough;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    ShownText shown = BoundOutsideText(QString::fromUtf8(text.data(), static_cast<qsizetype>(start)),
                                       {kMostShownLines, most - 1});
    shown.text.append(QChar(kEllipsis));
    return std::move(shown.text);
}

std::string ShownOutsideTextUtf8(std::string_view text, qsizetype most)
{
    return ShownOutsideTextFromUtf8(text, most).toStdString();
}
