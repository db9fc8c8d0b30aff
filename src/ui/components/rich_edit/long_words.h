#pragma once
// Qt lays out a run of text that has no place to break and is wider than its
// line by scanning ahead to the run's end for every line it fills, so such a
// run costs time that grows with the square of its length: a line of a few
// hundred thousand letters without a space freezes the window. A text edit
// that shows other users' text therefore wraps anywhere once its text holds a
// run longer than kLongestWrappedRun: each line then looks at most one line
// ahead, and the layout grows linearly with the text. Text without such a run
// keeps breaking between words.
#include <QStringView>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <algorithm>

inline constexpr qsizetype kLongestWrappedRun = 256;

// The length, in UTF-16 code units, of the longest stretch of the text that
// holds no line break opportunity.
inline qsizetype LongestUnbreakableRun(QStringView text)
{
    // The boundary finder marks the places Qt's layout may break a line at.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype longest = 0;
    qsizetype previous = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        longest = std::max(longest, at - previous);
        previous = at;
    }
    return std::max(longest, text.size() - previous);
}

// Makes the edit (a QTextEdit or a QPlainTextEdit) wrap anywhere, from now
// on, when the text it is about to show has a run longer than
// kLongestWrappedRun; otherwise leaves its wrapping as it is. Call it before
// the text goes in, so that it is laid out once.
template <class Edit> void WrapLongRunsAnywhere(Edit& edit, QStringView text)
{
    if (edit.wordWrapMode() == QTextOption::WrapAnywhere || text.size() <= kLongestWrappedRun)
        return;
    if (LongestUnbreakableRun(text) > kLongestWrappedRun)
        edit.setWordWrapMode(QTextOption::WrapAnywhere);
}
