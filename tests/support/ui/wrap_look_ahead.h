#pragma once
// How far Qt's layout of a text edit must look ahead for a place to break a
// line: nothing beyond the line when it wraps anywhere, otherwise up to the
// end of the longest run of text without a break opportunity. Each laid-out
// line costs that much, so it tells whether a text is laid out in time
// linear in its length.
#include "ui/components/rich_edit/long_words.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace vc::test {

inline qsizetype WrapLookAhead(const QTextEdit& edit)
{
    const QTextDocument& document = *edit.document();
    if (document.defaultTextOption().wrapMode() == QTextOption::WrapAnywhere)
        return 0;
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        longest = std::max(longest, LongestUnbreakableRun(block.text()));
    return longest;
}

// Whether every laid-out line of the block fits the document's text width.
inline bool LinesFitTheWidth(const QTextEdit& edit, const QTextBlock& block)
{
    edit.document()->documentLayout()->blockBoundingRect(block); // lays the block out
    const QTextLayout* layout = block.layout();
    if (layout == nullptr || layout->lineCount() == 0)
        return false;
    for (int line = 0; line < layout->lineCount(); ++line) {
        if (layout->lineAt(line).naturalTextWidth() > edit.document()->textWidth() + 0.5)
            return false;
    }
    return true;
}

} // namespace vc::test
