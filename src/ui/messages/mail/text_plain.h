#pragma once
// The text part of a message. ASCII text goes as written under "7Bit", its
// lines folded at blanks to the line length; any other text (and ASCII with
// a line that no blank lets fold under the 998 octets SMTP allows) goes as
// UTF-8 in quoted-printable, which keeps every character and line as it was.
// Line ends of any kind are sent as CR LF.
#include "ui/messages/mail/mime_content_agent.h"

#include <cstdint>
#include <string_view>

namespace vc::mail {

class CTextPlain final : public CMIMEContentAgent
{
public:
    // The longest line SMTP carries, without its CR LF (RFC 5321 4.5.3.1.6).
    static constexpr std::size_t kLongestLine = 998;

    CTextPlain(int content_type, std::int32_t line_length)
        : CMIMEContentAgent(content_type), line_length_(line_length)
    {}

    bool WritePart(const std::string& content, const std::string& parameters,
                   std::string& body) const override;
    std::string GetMimeType() const override { return "text/plain"; }
    std::string MakePartHeader(const std::string& content, const std::string& parameters) const override;

    // Folds every line longer than the line length at its last blank within
    // the length (else at its first blank after it); the blank goes, and so do
    // blanks at either side of the fold. A line without such a blank stays
    // whole. `text` has CR LF line ends.
    std::string WrapLines(std::string_view text) const;

private:
    // The folded text, and the length of its longest line.
    std::string Wrap(std::string_view text, std::size_t& longest) const;
    // True with the folded text when the text may go as written.
    bool GoesAs7Bit(std::string_view text, std::string& wrapped) const;
    void FoldLine(std::string_view line, std::string& out, std::size_t& longest) const;

    std::int32_t line_length_;
};

// `text` with every lone CR, lone LF and CR LF as CR LF.
std::string WithCrLfLineEnds(std::string_view text);

} // namespace vc::mail
