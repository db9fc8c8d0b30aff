#pragma once
// A mail message whose body is a multipart/mixed MIME body (RFC 2045, 2046):
// the body text becomes its first, text part, and any attachments follow.
// Parts are encoded before the header is written, so that the boundary the
// header names can be chosen to appear in no part: while an encoded part
// holds "--" and the boundary, the boundary gets a suffix. An attached file
// that cannot be read makes the message one that must not be sent
// (GetFormatError), rather than one that goes without it.
//
// The agents that write parts are kept once per content type for the whole
// process; every message finds them through the type manager.
#include "ui/messages/mail/mail_message.h"
#include "ui/messages/mail/mime_content_agent.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vc::mail {

class CMIMEMessage : public CMailMessage
{
public:
    struct CMIMEPart
    {
        int content_type = kTextPart;
        std::string parameters; // appended to the part's Content-Type value
        std::string content;    // the text, or the path of an attached file
    };

    class CMIMETypeManager
    {
    public:
        // Keeps the first agent of each content type; a later one for a type
        // already served is dropped.
        void AddAgent(std::unique_ptr<CMIMEContentAgent> agent);
        // Null when no agent serves the type.
        const CMIMEContentAgent* FindAgent(int content_type) const;
        std::size_t AgentCount() const;

    private:
        mutable std::mutex lock_;
        std::vector<std::unique_ptr<CMIMEContentAgent>> agents_;
    };

    static constexpr const char* kPreamble = "This is a multi-part message in MIME format.";
    static constexpr const char* kBoundary = "ZQ_MAIL_PaRt_BoUnDaRy_05151998";

    CMIMEMessage();

    // Stores the content trimmed of white space at both ends; a text part goes
    // first, any other part last. Returns true.
    bool AddBodyPart(const std::string& content, int content_type = kTextPart,
                     const std::string& parameters = {});

    void BuildHeader() override;
    void BuildBody() override;
    // "Unable to read attachment: NAME" for the first attached file that
    // could not be read.
    std::string GetFormatError() const override { return format_error_; }
    virtual void WriteParts();

    // The boundary the message uses (settled when the header is built).
    const std::string& GetBoundary() const { return boundary_; }
    const std::deque<CMIMEPart>& GetParts() const { return parts_; }

    static CMIMETypeManager& TypeManager();

private:
    // Once: moves the body into the parts, encodes every part and settles the
    // boundary.
    void EncodeParts();
    void WriteBoundary();
    void WriteClosingBoundary();

    std::string preamble_ = kPreamble;
    std::string boundary_ = kBoundary;
    std::string content_type_ = "multipart/mixed";
    std::deque<CMIMEPart> parts_;
    std::vector<std::string> encoded_parts_;
    bool parts_encoded_ = false;
    std::string format_error_;
};

} // namespace vc::mail
