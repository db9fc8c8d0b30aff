/*
 * Joins every run's text in document order, one '\n' between paragraphs and none after the last.
 */
#include "ui/components/rtf/rtf_document.h"

std::string RtfDocument::PlainText() const
{
    std::string text;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            text += '\n';
        for (const RtfRun& run : paragraphs[i].runs)
            text += run.text;
    }
    return text;
}
