/*
 * Builds a multipart body in two stages: each part is encoded into a string of its own, then the
 * strings are joined between boundary lines. Building the header or the body triggers the
 * encoding, whichever comes first, and a flag keeps it from running twice. The agents doing the
 * encoding sit in one process-wide, mutex-guarded manager that the constructor fills when needed.
 */
#include "ui/messages/mail/mime_message.h"

#include "ui/messages/mail/app_octet_stream.h"
#include "ui/messages/mail/text_plain.h"

#include <algorithm>

namespace vc::mail {

namespace {

constexpr std::string_view kTrimmedSpace = " \t\r\n";

std::string Trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(kTrimmedSpace);
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(kTrimmedSpace) - start + 1);
}

bool CollidesWithContent(const std::vector<std::string>& encoded_parts, const std::string& boundary)
{
    const std::string delimiter = "--" + boundary;
    return std::any_of(encoded_parts.begin(), encoded_parts.end(),
                       [&](const std::string& part) { return part.find(delimiter) != std::string::npos; });
}

} // namespace

void CMIMEMessage::CMIMETypeManager::AddAgent(std::unique_ptr<CMIMEContentAgent> agent)
{
    // Check and insertion share one lock, so two messages constructed at once cannot both add an
    // agent for a type. The constructor's own lookup merely saves making an agent that would be
    // dropped.
    const std::lock_guard<std::mutex> hold(lock_);
    const bool served = std::any_of(agents_.begin(), agents_.end(), [&](const auto& held) {
        return held->GetContentType() == agent->GetContentType();
    });
    if (!served)
        agents_.push_back(std::move(agent));
}

const CMIMEContentAgent* CMIMEMessage::CMIMETypeManager::FindAgent(int content_type) const
{
    // The pointer stays good after the lock is released: agents are never removed, and growth of
    // the vector moves the owning pointers, not the agents.
    const std::lock_guard<std::mutex> hold(lock_);
    for (const auto& agent : agents_)
        if (agent->GetContentType() == content_type)
            return agent.get();
    return nullptr;
}

std::size_t CMIMEMessage::CMIMETypeManager::AgentCount() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return agents_.size();
}

CMIMEMessage::CMIMETypeManager& CMIMEMessage::TypeManager()
{
    static CMIMETypeManager manager;
    return manager;
}

CMIMEMessage::CMIMEMessage()
{
    CMIMETypeManager& manager = TypeManager();
    if (manager.FindAgent(kTextPart) == nullptr)
        manager.AddAgent(std::make_unique<CTextPlain>(kTextPart, GetCharsPerLine()));
    if (manager.FindAgent(kAttachmentPart) == nullptr)
        manager.AddAgent(std::make_unique<CAppOctetStream>(kAttachmentPart));
}

bool CMIMEMessage::AddBodyPart(const std::string& content, int content_type, const std::string& parameters)
{
    CMIMEPart part{content_type, parameters, Trimmed(content)};
    // Text goes to the front, so a later text part precedes an earlier one, and the message body,
    // added last by EncodeParts, comes before them all.
    if (content_type == kTextPart)
        parts_.push_front(std::move(part));
    else
        parts_.push_back(std::move(part));
    return true;
}

void CMIMEMessage::EncodeParts()
{
    // Without this guard the call from BuildBody would encode every part a second time. Parts
    // added after the first run are not encoded.
    if (parts_encoded_)
        return;
    parts_encoded_ = true;
    if (!GetBody().empty()) {
        AddBodyPart(GetBody(), kTextPart);
        Body().clear();
    }
    for (const CMIMEPart& part : parts_) {
        const CMIMEContentAgent* agent = TypeManager().FindAgent(part.content_type);
        if (agent == nullptr)
            continue;
        std::string encoded;
        // Only the first failure is recorded; the remaining parts are still encoded.
        if (!agent->WritePart(part.content, part.parameters, encoded) && format_error_.empty())
            format_error_ = "Unable to read attachment: " + AttachmentFileName(part.content);
        encoded_parts_.push_back(std::move(encoded));
    }
    // The suffix is replaced, not piled up: if the parts hold both "--" plus kBoundary and that
    // with "_1", the boundary ends in "_2".
    for (int suffix = 1; CollidesWithContent(encoded_parts_, boundary_); ++suffix)
        boundary_ = std::string(kBoundary) + "_" + std::to_string(suffix);
}

void CMIMEMessage::BuildHeader()
{
    // Must come first, since the Content-Type line below names the boundary that encoding settles.
    EncodeParts();
    CMailMessage::BuildHeader();
    AppendHeaderLine("MIME-Version: 1.0");
    AppendHeaderLine("Content-Type: " + content_type_ + "; boundary=" + boundary_);
}

void CMIMEMessage::WriteBoundary()
{
    // A part that already ends in CR LF gets no extra blank line before the delimiter.
    if (!Body().ends_with("\r\n"))
        Body() += "\r\n";
    Body() += "--" + boundary_ + "\r\n";
}

void CMIMEMessage::WriteClosingBoundary()
{
    if (!Body().ends_with("\r\n"))
        Body() += "\r\n";
    Body() += "--" + boundary_ + "--\r\n";
}

void CMIMEMessage::WriteParts()
{
    for (const std::string& encoded : encoded_parts_) {
        WriteBoundary();
        Body() += encoded;
    }
}

void CMIMEMessage::BuildBody()
{
    EncodeParts();
    // Assigning discards nothing: EncodeParts has already moved the body text into the first part.
    Body() = preamble_ + "\r\n\r\n";
    WriteParts();
    WriteClosingBoundary();
    CMailMessage::BuildBody();
}

} // namespace vc::mail
