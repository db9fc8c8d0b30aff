/*
 * Turns the bytes of a warning text into the content of a rich text control. ShowWarningText
 * reads, bounds, wraps and fills in that order, then logs when the text was damaged.
 * RtfGroupsWellFormed scans the raw bytes separately, using BinaryData to step over embedded data;
 * its answer affects the log line, not what is shown.
 */
#include "ui/components/warnings/warning_text_view.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/rich_edit/long_words.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/rtf/rtf_text_document.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/components/text/shown_outside_rich_text.h"

#include <cctype>
#include <cstddef>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// After "\bin" at position, the number of data bytes that follow and where
// they start; false when it is not a \binN control word.
bool BinaryData(std::string_view bytes, std::size_t position, std::size_t& data_start, std::size_t& length)
{
    if (bytes.substr(position, 4) != "\\bin")
        return false;
    std::size_t at = position + 4;
    // A digit must follow directly, so a longer word such as \binary is not taken for data.
    if (at >= bytes.size() || !IsDigit(bytes[at]))
        return false;
    length = 0;
    while (at < bytes.size() && IsDigit(bytes[at])) {
        // A length that has reached the input's size is already too large, so later digits are
        // passed over and cannot overflow it. In 20 bytes, \bin999999 stops at 99.
        if (length < bytes.size())
            length = length * 10 + static_cast<std::size_t>(bytes[at] - '0');
        ++at;
    }
    // One space ends the control word; a second one would be data.
    if (at < bytes.size() && bytes[at] == ' ')
        ++at;
    data_start = at;
    return true;
}

bool StartsAsRtf(std::string_view bytes)
{
    return bytes.substr(0, 5) == "{\\rtf";
}

} // namespace

bool RtfGroupsWellFormed(std::string_view bytes)
{
    std::size_t depth = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == '\\') {
            std::size_t data_start = 0;
            std::size_t length = 0;
            if (BinaryData(bytes, at, data_start, length)) {
                // data_start is at most the size, so the subtraction cannot wrap.
                if (length > bytes.size() - data_start)
                    return false;
                at = data_start + length;
                continue;
            }
            // Skips the backslash with the character after it, so \{ and \} leave the depth alone.
            at += 2;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0)
                return false;
            if (--depth == 0) {
                // The outermost group has closed, so the rest decides: {a} followed by a space
                // passes, {a}b fails.
                for (std::size_t rest = at + 1; rest < bytes.size(); ++rest) {
                    if (!std::isspace(static_cast<unsigned char>(bytes[rest])) && bytes[rest] != '\0')
                        return false;
                }
                return true;
            }
        }
        ++at;
    }
    // Reached when a group is still open or none was opened, as with empty input.
    return false;
}

void ShowWarningText(CSecureRichEditCtrl& control, std::string_view bytes, int kind)
{
    RtfReadResult result = ReadRtf(bytes);
    // The office's text, shown like another user's by the rule for outside
    // text: a million paragraphs, a letter under a flood of marks or a run
    // without a break must not freeze the warning.
    const QString whole = QString::fromStdString(result.document.PlainText());
    const ShownText left_out = BoundOutsideRichText(result.document);
    if (left_out.Cut()) {
        RtfParagraph note;
        note.runs.push_back({LeftOutNote(left_out, CopyTakesTheWholeText()).toStdString(), {}});
        result.document.paragraphs.push_back(std::move(note));
    }
    // The plain text is taken again because the document may now be cut and end with the note.
    WrapLongRunsAnywhere(control, QString::fromStdString(result.document.PlainText()));
    FillTextDocument(result.document, *control.document());
    if (left_out.Cut())
        control.KeepWholeText(whole);
    const bool malformed = StartsAsRtf(bytes) && !RtfGroupsWellFormed(bytes);
    if (malformed || result.Partial()) {
        LogMessageFormat("ShowWarningText: the text of warning kind %d could be read only in part", kind);
    }
}
