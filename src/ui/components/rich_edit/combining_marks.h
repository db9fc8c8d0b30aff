#pragma once
// A letter followed by thousands of combining marks is one character to Qt:
// a line never breaks inside it, and it is shaped and laid out as a whole at
// a cost that grows with its marks (seconds for a few hundred thousand), so a
// window that shows it freezes. A text edit that shows other users' text
// therefore keeps at most kMostCombiningMarks marks on each character; no
// script puts more on one letter, and more only pile up on the same spot.
#include <QChar>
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

inline char32_t CodePointAt(QStringView text, qsizetype at, qsizetype& units)
{
    const QChar unit = text.at(at);
    if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(unit, text.at(at + 1));
    }
    units = 1;
    return unit.unicode();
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

// One mark of a run: where it starts, its UTF-16 units and its place in the
// run.
struct RunMark
{
    qsizetype start = -1;
    qsizetype units = 0;
    qsizetype index = -1;
};

// Appends the marks of the run starting at `from` that are kept, and answers
// where the run ends. A run within the cap is kept whole. A longer one keeps
// its first marks and its last, so that the run still meets what follows
// with the same mark; when that last mark is a joiner, a mark that kept it
// from joining the next emoji stays as well: a joiner, else a spacing mark
// (a joiner is sure to stop a join, some spacing marks join like plain
// marks). The run is read once and only its first marks are remembered, so
// a run of millions of marks costs no more than its length.
inline qsizetype AppendMarkRun(QString& out, QStringView text, qsizetype from)
{
    qsizetype firsts[kMostCombiningMarks + 1] = {};
    RunMark first_joiner;
    RunMark first_spacing_mark;
    RunMark last;
    qsizetype count = 0;
    qsizetype at = from;
    while (at < text.size()) {
        qsizetype units = 1;
        const char32_t code = CodePointAt(text, at, units);
        if (!IsMark(code))
            break;
        if (count <= kMostCombiningMarks)
            firsts[count] = at;
        if (first_joiner.start < 0 && code == kZeroWidthJoiner)
            first_joiner = {at, units, count};
        if (first_spacing_mark.start < 0 && QChar::category(code) == QChar::Mark_SpacingCombining)
            first_spacing_mark = {at, units, count};
        last = {at, units, count};
        ++count;
        at += units;
    }
    if (count <= kMostCombiningMarks) {
        out.append(text.sliced(from, at - from));
        return at;
    }
    // The stopper lies among the marks before the last one.
    RunMark stopper;
    if (text.at(last.start).unicode() == kZeroWidthJoiner) {
        if (first_joiner.index < last.index)
            stopper = first_joiner;
        else if (first_spacing_mark.index >= 0 && first_spacing_mark.index < last.index)
            stopper = first_spacing_mark;
    }
    // The first kMostCombiningMarks - 1 marks and the last are kept anyway.
    const bool keep_stopper = stopper.index >= kMostCombiningMarks - 1;
    const qsizetype head = kMostCombiningMarks - (keep_stopper ? 2 : 1);
    out.append(text.sliced(firsts[0], firsts[head] - firsts[0]));
    if (keep_stopper)
        out.append(text.sliced(stopper.start, stopper.units));
    out.append(text.sliced(last.start, at - last.start));
    return at;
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
    for (qsizetype at = 0; at < text.size();) {
        qsizetype units = 1;
        if (IsMark(CodePointAt(text, at, units))) {
            at = AppendMarkRun(out, text, at);
            continue;
        }
        out.append(QStringView(text).sliced(at, units));
        at += units;
    }
    return out;
}
