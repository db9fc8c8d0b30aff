#pragma once
// The program's SMTP client: delivers one message to a server in the plain
// dialogue HELO, MAIL FROM, RCPT TO, DATA, QUIT (no authentication, no
// extensions, no encryption) and reports a failure through one error text.
//
// What the client promises every server (RFC 5321):
// - replies are read whole, however they are split or continued; a reply
//   that is malformed or longer than 64 KiB counts as code 0 and ends the
//   connection;
// - every step waits under its own limit (SmtpTimeouts); a missed limit, a
//   failed write or a closed connection fails with "Socket Error" and ends
//   the connection;
// - an address that could break a command or a header line (a control
//   character, '<', '>' or a blank) is refused before anything is sent;
// - a refused recipient fails the send with its reply, while the accepted
//   recipients still get the mail; with none accepted the transaction is
//   reset instead of sending the data;
// - every line of the data starting with '.' has it doubled, and every line
//   ends in CR LF.
//
// One object is used by one thread; the dialogue blocks that thread, so the
// program runs it off the user-interface thread.
#include "ui/messages/mail/mail_message.h"
#include "ui/messages/mail/smtp_channel.h"
#include "ui/messages/mail/smtp_reply.h"
#include "ui/messages/mail/smtp_timeouts.h"

#include <memory>
#include <string>
#include <string_view>

namespace vc::mail {

class CSMTP
{
public:
    // Over a TCP connection with the RFC's limits.
    CSMTP(std::string server, int port);
    CSMTP(std::string server, int port, std::unique_ptr<SmtpChannel> channel, const SmtpTimeouts& timeouts);
    virtual ~CSMTP();
    CSMTP(const CSMTP&) = delete;
    CSMTP& operator=(const CSMTP&) = delete;

    // The greeting and HELO; true at once when already connected.
    bool Connect();
    bool SendMail(CMailMessage& message);
    // Formats the message; false with "No Recipients" when it has no To
    // recipient with an address, or with the message's format error (an
    // attachment that could not be read).
    virtual bool PrepareMessage(CMailMessage& message);
    virtual bool RunMailTransaction(CMailMessage& message);
    // QUIT; true at once when not connected (nothing is sent).
    bool Disconnect();

    std::string GetLastErrorText() const { return last_error_; }
    std::string GetMailServer() const { return server_; }
    bool IsConnected() const { return connected_; }
    // The last transaction's data went out whole, its final "." included,
    // and no answer to it came: the server may have taken the mail.
    bool DataEnded() const { return data_ended_; }

    // The data as sent between DATA and the final ".": every line end as
    // CR LF, and a '.' starting a line doubled.
    static std::string StuffDots(std::string_view data);
    // Empty when every address of the message may go into a command; else the
    // error text naming the first that may not.
    static std::string InvalidAddressText(const CMailMessage& message);

private:
    // The reply table: the code each step expects and its error text.
    enum class Row { ok, greeting, data, quit };

    bool SendText(std::string_view text, std::chrono::milliseconds limit);
    // The next reply's code; -1 when none came (the error is set and the
    // connection ended), 0 for a malformed one (the connection ended too).
    int ReceiveReply(std::chrono::milliseconds limit);
    bool ReadReply(Row row, std::chrono::milliseconds limit);
    void SetReplyError(Row row, int code);
    void EndConnection();
    bool SendRecipients(const CMailMessage& message, int& accepted, std::string& refusal);

    std::string last_error_ = "OK";
    bool connected_ = false;
    bool data_ended_ = false;
    int port_;
    std::string server_;
    std::unique_ptr<SmtpChannel> channel_;
    SmtpTimeouts timeouts_;
    std::string replies_;
    SmtpReplyParser parser_;
};

} // namespace vc::mail
