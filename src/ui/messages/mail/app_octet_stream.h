#pragma once
// An attached file as a Base64 part: 54 bytes of the file per 72-character
// line. The file's name (without its folder) names the part, as a quoted
// string in both parameters ('"' and '\' escaped, line breaks as blanks),
// so that blanks, quotes and ';' in it cannot escape its parameter or line.
#include "ui/messages/mail/mime_content_agent.h"

#include <cstdio>

namespace vc::mail {

// The name an attached file goes by: its name without the folder, line
// breaks as blanks.
std::string AttachmentFileName(const std::string& path);

class CAppOctetStream final : public CMIMEContentAgent
{
public:
    static constexpr std::size_t kBytesPerLine = 54;

    explicit CAppOctetStream(int content_type) : CMIMEContentAgent(content_type) {}

    // `content` is the path of the file; false, with `body` unchanged, when it
    // is not a regular file or cannot be read to its end.
    bool WritePart(const std::string& content, const std::string& parameters,
                   std::string& body) const override;
    std::string GetMimeType() const override { return "application/octet-stream"; }
    std::string MakePartHeader(const std::string& content, const std::string& parameters) const override;

    // Every 54-byte block as a line, then the last, shorter block's line
    // (empty when the length is a multiple of 54), then an empty line. False
    // on a read error, with `body` holding what was encoded so far.
    bool EncodeFile(std::FILE* file, std::string& body) const;
};

} // namespace vc::mail
