#pragma once
// A mail message (RFC 5322) that writes its own header: sender, To, Cc and
// Bcc recipients, subject, date and body. The SMTP client formats it once,
// in the order ResetHeader, BuildHeader, CloseHeader, BuildBody, and sends
// the header text followed by the body text; every line ends in CR LF.
//
// Display names and the subject may hold anything: a line break in them
// becomes a blank and text beyond ASCII goes as encoded words, so they never
// add a header line. Addresses are written as given; the SMTP client refuses
// a message whose addresses could break a command or a header line before it
// sends anything. Bcc recipients never appear in the header, nor do
// recipients without an address (an empty entry of a list).
#include "ui/messages/mail/mail_date.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vc::mail {

enum RecipientKind : int { kTo = 0, kCc = 1, kBcc = 2 };

class CMailMessage
{
public:
    struct CRecipient
    {
        std::string address;
        std::string name;
    };

    CMailMessage() = default;
    virtual ~CMailMessage() = default;
    CMailMessage(const CMailMessage&) = delete;
    CMailMessage& operator=(const CMailMessage&) = delete;

    // Another kind than To, Cc or Bcc adds nothing. Returns true.
    bool AddRecipient(const std::string& address, const std::string& name, int kind = kTo);
    // Entries separated by ';', each "name<address>" or a bare address; the
    // name is kept as written (a blank before '<' stays). False when an entry
    // has '<' without a '>' after it; the entries before it stay added.
    bool AddRecipientList(const std::string& list, int kind = kTo);

    virtual void BuildHeader();
    virtual void BuildBody();
    virtual void CloseHeader();
    virtual void ResetHeader();
    virtual void AppendHeaderLine(const std::string& line);
    // After formatting: empty when the message was formatted whole, else the
    // error text saying what is missing from it (it must not be sent).
    virtual std::string GetFormatError() const { return {}; }

    void SetSender(std::string address, std::string name);
    void SetSubject(std::string subject) { subject_ = std::move(subject); }
    void SetBody(std::string body) { body_ = std::move(body); }
    // The clock the date comes from (the wall clock unless a test pins it);
    // it must outlive the message.
    void SetClock(const MailClock& clock) { clock_ = &clock; }

    const std::string& GetSenderAddress() const { return from_address_; }
    const std::string& GetSenderName() const { return from_name_; }
    const std::string& GetSubject() const { return subject_; }
    const std::string& GetMailer() const { return mailer_; }
    const std::string& GetHeader() const { return header_; }
    const std::string& GetBody() const { return body_; }
    std::int64_t GetDate() const { return date_; }
    std::int32_t GetCharsPerLine() const { return chars_per_line_; }
    // Empty for a kind other than To, Cc or Bcc.
    const std::vector<CRecipient>& GetRecipients(int kind) const;

protected:
    std::string& Body() { return body_; }
    // "Date: ..." with the clock's current time, kept in the date field.
    std::string DateLine();

private:
    std::string RecipientLine(const char* field, const std::vector<CRecipient>& recipients) const;

    std::string from_name_;
    std::string from_address_;
    std::string subject_;
    std::string mailer_ = "VU Vedu";
    std::string header_;
    std::int64_t date_ = 0;
    std::string body_;
    std::int32_t chars_per_line_ = 76;
    std::vector<CRecipient> to_;
    std::vector<CRecipient> cc_;
    std::vector<CRecipient> bcc_;
    const MailClock* clock_ = &SystemMailClock();
};

} // namespace vc::mail
