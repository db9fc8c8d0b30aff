#pragma once
// A letter followed by thousands of combining marks is one character to Qt:
// a line never breaks inside it, and it is shaped and laid out as a whole at
// a cost that grows with its marks (seconds for a few hundred thousand), so a
// window that shows it freezes. A text edit that shows other users' text
// therefore keeps at most kMostCombiningMarks marks on each character; no
// script puts more on one letter, and more only pile up on the same spot.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

inline constexpr qsizetype kMostCombiningMarks = 16;

namespace combining_marks_detail {

inline constexpr char32_t kZeroWidthJoiner = 0x200D;

// A code point that never starts a character of its own after a letter.
inline bool IsMark(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        break;
    }
    const bool non_joiner_or_joiner = code == 0x200C || code == kZeroWidthJoiner;
    const bool emoji_modifier = code >= 0x1F3FB && code <= 0x1F3FF;
    const bool tag = code >= 0xE0020 && code <= 0xE007F;
    return non_joiner_or_joiner || emoji_modifier || tag;
}

inline char32_t CodePointAt(const QString& text, qsizetype at, qsizetype& units)
{
    const QChar unit = text.at(at);
    if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(unit, text.at(at + 1));
    }
    units = 1;
    return unit.unicode();
}

// Where each mark of the run starting at `from` starts, and where the run
// ends.
inline qsizetype MarkRun(const QString& text, qsizetype from, QList<qsizetype>& starts)
{
    qsizetype at = from;
    while (at < text.size()) {
        qsizetype units = 1;
        if (!IsMark(CodePointAt(text, at, units)))
            break;
        starts.append(at);
        at += units;
    }
    return at;
}

inline bool HasLongRun(const QString& text)
{
    qsizetype marks = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype units = 1;
        marks = IsMark(CodePointAt(text, at, units)) ? marks + 1 : 0;
        if (marks > kMostCombiningMarks)
            return true;
        at += units;
    }
    return false;
}

// Where among the run's marks but its last one lies the mark to keep so that
// the run's last mark, a joiner, joins what follows no more than it did: a
// joiner, else a spacing mark (-1 when there is none). A joiner is sure to
// stop a join, some spacing marks join like plain marks.
inline qsizetype JoinStopper(const QString& text, const QList<qsizetype>& starts)
{
    qsizetype spacing_mark = -1;
    for (qsizetype mark = 0; mark + 1 < starts.size(); ++mark) {
        qsizetype units = 1;
        const char32_t code = CodePointAt(text, starts[mark], units);
        if (code == kZeroWidthJoiner)
            return mark;
        if (spacing_mark < 0 && QChar::category(code) == QChar::Mark_SpacingCombining)
            spacing_mark = mark;
    }
    return spacing_mark;
}

// Appends the kept marks of a run longer than the cap: its first ones and its
// last, so that the run still meets what follows with the same mark. When
// that last mark is a joiner, a mark that kept it from joining the next emoji
// stays as well.
inline void AppendCappedRun(QString& out, const QString& text, const QList<qsizetype>& starts, qsizetype end)
{
    const qsizetype last = starts.size() - 1;
    qsizetype units = 1;
    const qsizetype stopper =
        CodePointAt(text, starts[last], units) == kZeroWidthJoiner ? JoinStopper(text, starts) : -1;
    // The first kMostCombiningMarks - 1 marks and the last are kept anyway.
    const bool keep_stopper = stopper >= kMostCombiningMarks - 1;
    const qsizetype head = kMostCombiningMarks - (keep_stopper ? 2 : 1);
    const QStringView all(text);
    out.append(all.sliced(starts[0], starts[head] - starts[0]));
    if (keep_stopper)
        out.append(all.sliced(starts[stopper], starts[stopper + 1] - starts[stopper]));
    out.append(all.sliced(starts[last], end - starts[last]));
}

} // namespace combining_marks_detail

// The text with each run of more than kMostCombiningMarks marks (combining
// marks, joiners, emoji modifiers, tags) cut down to that many, keeping its
// first ones and its last one, so that what follows the run joins it, or
// not, as before. The text itself when no run is that long.
inline QString CapCombiningMarks(const QString& text)
{
    using namespace combining_marks_detail;
    if (!HasLongRun(text))
        return text;
    QString out;
    // Room for the whole text: the copy is never moved and left behind.
    out.reserve(text.size());
    QList<qsizetype> starts;
    for (qsizetype at = 0; at < text.size();) {
        starts.clear();
        const qsizetype end = MarkRun(text, at, starts);
        if (starts.isEmpty()) {
            qsizetype units = 1;
            CodePointAt(text, at, units);
            out.append(QStringView(text).sliced(at, units));
            at += units;
            continue;
        }
        if (starts.size() <= kMostCombiningMarks)
            out.append(QStringView(text).sliced(at, end - at));
        else
            AppendCappedRun(out, text, starts, end);
        at = end;
    }
    return out;
}
