#pragma once
// The writer of one kind of MIME part: its part header and its encoded
// content, appended to a message body. Agents hold no per-message state, so
// one agent per content type serves every message of the process.
#include <string>

namespace vc::mail {

// The content type numbers of a part.
enum MimeContentType : int { kTextPart = 0, kAttachmentPart = 1 };

class CMIMEContentAgent
{
public:
    explicit CMIMEContentAgent(int content_type) : content_type_(content_type) {}
    virtual ~CMIMEContentAgent() = default;
    CMIMEContentAgent(const CMIMEContentAgent&) = delete;
    CMIMEContentAgent& operator=(const CMIMEContentAgent&) = delete;

    // Appends the part header and the encoded content to `body`; false when
    // the content cannot be read (what was appended stays).
    virtual bool WritePart(const std::string& content, const std::string& parameters,
                           std::string& body) const = 0;
    virtual std::string GetMimeType() const = 0;
    virtual std::string MakePartHeader(const std::string& content, const std::string& parameters) const = 0;

    int GetContentType() const { return content_type_; }

private:
    int content_type_;
};

} // namespace vc::mail
