#include "ui/chat/state/stored_chat_log.h"

#include "ui/components/rtf/rtf_reader.h"
#include "ui/components/rtf/rtf_writer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr std::string_view kParagraphStart = "\n\\pard";

// The log is cut between paragraphs and written back, never shown: each of
// its paragraphs and runs is kept as it was (the character cap bounds them).
constexpr RtfReadLimits kWholeLog{SIZE_MAX, SIZE_MAX};

// The reader keeps at most kMaxCharacters characters, from the start. A log
// beyond that would lose its newest lines, so only its newest paragraphs are
// read: the tables before the first paragraph, then paragraphs from the end
// while they take no more bytes than the reader keeps characters (a
// character takes at least one byte). \plain starts them from the default
// format that the writer's first paragraph starts from.
std::string NewestPart(std::string_view log)
{
    const std::size_t first = log.find(kParagraphStart);
    if (first == std::string_view::npos)
        return std::string(log.substr(log.size() - std::min(log.size(), rtf_limits::kMaxCharacters)));
    std::size_t start = log.size();
    while (start > first) {
        const std::size_t previous = log.rfind(kParagraphStart, start - 1);
        if (previous == std::string_view::npos || previous < first ||
            log.size() - previous > rtf_limits::kMaxCharacters)
            break;
        start = previous;
    }
    std::string part;
    part.reserve(first + 6 + (log.size() - start)); // no regrowth leaves copies behind
    part += log.substr(0, first);
    part += "\\plain";
    part += log.substr(start);
    return part;
}

// Zeroes the texts of a document read from the log.
void WipeDocument(RtfDocument& document)
{
    for (RtfParagraph& paragraph : document.paragraphs)
        for (RtfRun& run : paragraph.runs)
            WipePlainText(run.text);
}

// A plain copy of log text, zeroed when it goes.
class PlainLogCopy
{
public:
    explicit PlainLogCopy(std::string text) : text_(std::move(text)) {}
    PlainLogCopy(const PlainLogCopy&) = delete;
    PlainLogCopy& operator=(const PlainLogCopy&) = delete;
    ~PlainLogCopy() { WipePlainText(text_); }

    std::string& text() { return text_; }
    void replace(std::string text)
    {
        WipePlainText(text_);
        text_ = std::move(text);
    }

private:
    std::string text_;
};

RtfDocument NewestParagraphs(const RtfDocument& document, std::size_t count)
{
    RtfDocument kept;
    kept.default_font = document.default_font;
    kept.paragraphs.assign(document.paragraphs.end() - static_cast<std::ptrdiff_t>(count),
                           document.paragraphs.end());
    return kept;
}

} // namespace

StoredChatLog MakeStoredChatLog(std::string_view log, std::size_t limit)
{
    if (log.size() <= limit)
        return {WipedText(log), false, 0};
    RtfReadResult read = ReadRtf(log, kWholeLog);
    if (read.truncated) {
        WipeDocument(read.document);
        PlainLogCopy newest(NewestPart(log));
        read = ReadRtf(newest.text(), kWholeLog);
    }
    RtfDocument& document = read.document;
    // The most newest paragraphs whose RTF fits: the RTF grows with the count.
    std::size_t fits = 0;
    std::size_t too_many = document.paragraphs.size() + 1;
    PlainLogCopy best(WriteRtf(NewestParagraphs(document, 0)));
    while (best.text().size() <= limit && too_many - fits > 1) {
        const std::size_t middle = fits + (too_many - fits) / 2;
        RtfDocument part = NewestParagraphs(document, middle);
        PlainLogCopy written(WriteRtf(part));
        WipeDocument(part);
        if (written.text().size() <= limit) {
            fits = middle;
            best.replace(std::move(written.text()));
        } else {
            too_many = middle;
        }
    }
    WipeDocument(document);
    if (best.text().size() > limit)
        return {WipedText(), true, 0};
    return {WipedText(best.text()), true, fits};
}
