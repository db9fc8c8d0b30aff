/*
 * Carries one mail to the server as a strict exchange of commands and replies. Connect opens the
 * channel and sets connected_ once HELO is accepted; SendMail then checks the addresses, formats
 * the message and runs the transaction, and Disconnect says QUIT. Commands go out through SendText
 * and answers come back through ReceiveReply, which keeps unread bytes in replies_ and its place
 * in them in parser_. Failures report through last_error_, and those that leave the dialogue
 * unusable also call EndConnection, so later steps look at connected_ again.
 */
#include "ui/messages/mail/smtp.h"

#include "ui/messages/mail/tcp_smtp_channel.h"

#include <cstdio>

namespace vc::mail {

namespace {

// The data goes out in blocks, each under its own limit.
constexpr std::size_t kDataBlock = 64 * 1024;

struct RowEntry
{
    int code;
    const char* text;
};

// Indexed by CSMTP::Row cast to int, so the rows must stay in the enum's order: ok, greeting,
// data, quit.
constexpr RowEntry kRows[] = {
    {250, "SMTP server error"},
    {220, "SMTP server not available"},
    {354, "SMTP server not ready for data"},
    {221, "SMTP server didn't terminate session"},
};

// Takes an unsigned char because a byte from 0x80 up would be negative in a signed char and count
// as below 0x20; as it is, UTF-8 bytes pass.
bool IsForbiddenInAddress(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == ' ' || c == '<' || c == '>';
}

// The address as the error text shows it: control characters escaped.
std::string Visible(const std::string& address)
{
    std::string shown;
    for (const char c : address) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (u < 0x20 || u == 0x7F) {
            // A tab becomes \x09, four characters and the final zero, so eight bytes are enough.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// An empty address passes, so an empty sender goes out as MAIL FROM: <>.
bool IsValidAddress(const std::string& address)
{
    for (const char c : address)
        if (IsForbiddenInAddress(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

CSMTP::CSMTP(std::string server, int port)
    : CSMTP(std::move(server), port, std::make_unique<TcpSmtpChannel>(), SmtpTimeouts{})
{}

CSMTP::CSMTP(std::string server, int port, std::unique_ptr<SmtpChannel> channel, const SmtpTimeouts& timeouts)
    : port_(port), server_(std::move(server)), channel_(std::move(channel)), timeouts_(timeouts)
{}

CSMTP::~CSMTP()
{
    // Sends QUIT when still connected, so destroying a connected client can block on the server.
    Disconnect();
}

// The receiver takes one leading dot off a line, and a line with nothing but a dot ends the mail,
// so an undoubled one in the text would cut it short. The first byte counts as a line start too:
// ".a\n.b" becomes "..a\r\n..b".
std::string CSMTP::StuffDots(std::string_view data)
{
    std::string out;
    out.reserve(data.size() + data.size() / 64 + 4);
    bool line_start = true;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // A CR LF pair is one line end; without the skip its LF would add a blank line.
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            line_start = true;
            continue;
        }
        if (line_start && c == '.')
            out += '.';
        out += c;
        line_start = false;
    }
    return out;
}

std::string CSMTP::InvalidAddressText(const CMailMessage& message)
{
    if (!IsValidAddress(message.GetSenderAddress()))
        return "Invalid address: " + Visible(message.GetSenderAddress());
    for (const int kind : {kTo, kCc, kBcc})
        for (const CMailMessage::CRecipient& recipient : message.GetRecipients(kind))
            if (!IsValidAddress(recipient.address))
                return "Invalid address: " + Visible(recipient.address);
    return {};
}

// The buffered bytes and the parser's offsets go together with the connection, so a late reply
// from the old server cannot answer the first command of the next connection.
void CSMTP::EndConnection()
{
    channel_->Close();
    replies_.clear();
    parser_.Reset();
    connected_ = false;
}

bool CSMTP::SendText(std::string_view text, std::chrono::milliseconds limit)
{
    if (channel_->Send(text, limit))
        return true;
    last_error_ = "Socket Error";
    EndConnection();
    return false;
}

int CSMTP::ReceiveReply(std::chrono::milliseconds limit)
{
    // One deadline covers all the reads, so a server that sends a byte at a time cannot stretch
    // the limit. Parsing comes before reading because an earlier read may already have brought
    // this reply.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const SmtpReply reply = parser_.Parse(replies_);
        if (reply.status == SmtpReply::Status::complete) {
            // Only this reply is removed: of "250-a\r\n250 b\r\n354 go\r\n" the first 14 bytes go
            // and "354 go\r\n" waits for the next call. The parser's offsets counted from the old
            // start, hence the reset.
            replies_.erase(0, reply.length);
            parser_.Reset();
            return reply.code;
        }
        if (reply.status == SmtpReply::Status::malformed) {
            EndConnection();
            return 0;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !channel_->Receive(replies_, left)) {
            last_error_ = "Socket Error";
            EndConnection();
            return -1;
        }
    }
}

void CSMTP::SetReplyError(Row row, int code)
{
    last_error_ = std::to_string(code) + ":" + kRows[static_cast<int>(row)].text;
}

// A well-formed reply with another code fails the step but leaves the connection open, so the
// caller can still send RSET or QUIT. A malformed reply to a Row::ok step reads "0:SMTP server
// error".
bool CSMTP::ReadReply(Row row, std::chrono::milliseconds limit)
{
    const int code = ReceiveReply(limit);
    if (code < 0)
        return false;
    if (code == kRows[static_cast<int>(row)].code)
        return true;
    SetReplyError(row, code);
    return false;
}

bool CSMTP::Connect()
{
    if (connected_)
        return true;
    replies_.clear();
    parser_.Reset();
    switch (channel_->Open(server_, port_, timeouts_.connect)) {
    case ChannelOpen::socket_failed:
        last_error_ = "Unable to create the socket.";
        return false;
    case ChannelOpen::connect_failed:
        last_error_ = "Unable to connect to server";
        return false;
    case ChannelOpen::opened:
        break;
    }
    if (!ReadReply(Row::greeting, timeouts_.greeting)) {
        // Replaces whatever text ReadReply set. A refusing greeting such as 554 leaves the channel
        // open, so it is closed here.
        last_error_ = "Server didn't respond.";
        EndConnection();
        return false;
    }
    if (!SendText("HELO " + channel_->LocalHostName() + "\r\n", timeouts_.command) ||
        !ReadReply(Row::ok, timeouts_.command)) {
        EndConnection();
        return false;
    }
    // Set only after HELO is accepted, so Disconnect never sends QUIT after a failed handshake.
    connected_ = true;
    return true;
}

bool CSMTP::Disconnect()
{
    if (!connected_)
        return true;
    const bool ended = SendText("QUIT\r\n", timeouts_.command) && ReadReply(Row::quit, timeouts_.command);
    EndConnection();
    return ended;
}

bool CSMTP::SendMail(CMailMessage& message)
{
    if (!connected_) {
        last_error_ = "Must be connected";
        return false;
    }
    if (const std::string invalid = InvalidAddressText(message); !invalid.empty()) {
        last_error_ = invalid;
        return false;
    }
    return PrepareMessage(message) && RunMailTransaction(message);
}

bool CSMTP::PrepareMessage(CMailMessage& message)
{
    bool has_to = false;
    for (const CMailMessage::CRecipient& recipient : message.GetRecipients(kTo))
        has_to = has_to || !recipient.address.empty();
    if (!has_to) {
        last_error_ = "No Recipients";
        return false;
    }
    message.ResetHeader();
    message.BuildHeader();
    message.CloseHeader();
    message.BuildBody();
    if (const std::string error = message.GetFormatError(); !error.empty()) {
        last_error_ = error;
        return false;
    }
    return true;
}

// False means the connection has ended, not that a recipient was refused. Replies of 250, 550 and
// 251 return true with accepted raised by 2 and refusal "550:SMTP server error"; later refusals do
// not replace the first.
bool CSMTP::SendRecipients(const CMailMessage& message, int& accepted, std::string& refusal)
{
    for (const int kind : {kTo, kCc, kBcc}) {
        for (const CMailMessage::CRecipient& recipient : message.GetRecipients(kind)) {
            // An empty path names no mailbox; no server would take it.
            if (recipient.address.empty())
                continue;
            if (!SendText("RCPT TO: <" + recipient.address + ">\r\n", timeouts_.recipient))
                return false;
            const int code = ReceiveReply(timeouts_.recipient);
            if (code < 0)
                return false;
            // With 251 the server says the user is not local but it will forward the mail, so the
            // recipient counts as accepted.
            if (code == 250 || code == 251) {
                ++accepted;
            } else if (refusal.empty()) {
                SetReplyError(Row::ok, code);
                refusal = last_error_;
            }
            // A malformed reply gives code 0 and ends the connection; without this check the next
            // RCPT would go to a closed channel.
            if (!connected_)
                return false;
        }
    }
    return true;
}

bool CSMTP::RunMailTransaction(CMailMessage& message)
{
    data_ended_ = false;
    if (!connected_) {
        last_error_ = "Must be connected";
        return false;
    }
    if (!SendText("MAIL FROM: <" + message.GetSenderAddress() + ">\r\n", timeouts_.mail) ||
        !ReadReply(Row::ok, timeouts_.mail))
        return false;
    int accepted = 0;
    std::string refusal;
    if (!SendRecipients(message, accepted, refusal))
        return false;
    if (accepted == 0) {
        // Nobody takes the mail: end the transaction instead of sending it.
        if (SendText("RSET\r\n", timeouts_.command))
            ReadReply(Row::ok, timeouts_.command);
        // The RSET exchange may have put its own error in last_error_, so the first refusal is put
        // back.
        if (!refusal.empty())
            last_error_ = refusal;
        return false;
    }
    if (!SendText("DATA\r\n", timeouts_.data_command) || !ReadReply(Row::data, timeouts_.data_command))
        return false;
    // Header and body are joined before stuffing so that line starts are tracked across the seam.
    // The end mark is added afterwards, or its own dot would be doubled and the mail would never
    // end.
    const std::string data = StuffDots(message.GetHeader() + message.GetBody()) + "\r\n.\r\n";
    // 150,000 bytes go out as blocks of 65,536, 65,536 and 18,928.
    for (std::size_t offset = 0; offset < data.size(); offset += kDataBlock)
        if (!SendText(std::string_view(data).substr(offset, kDataBlock), timeouts_.data_block))
            return false;
    data_ended_ = true;
    const int code = ReceiveReply(timeouts_.data_end);
    // An answer, even a refusal, settles what became of the mail; only
    // silence leaves it perhaps sent.
    if (code >= 0)
        data_ended_ = false;
    if (code < 0)
        return false;
    if (code != kRows[static_cast<int>(Row::ok)].code) {
        SetReplyError(Row::ok, code);
        return false;
    }
    // The accepted recipients have the mail by now, so sending the same message again would reach
    // them twice.
    if (!refusal.empty()) {
        last_error_ = refusal;
        return false;
    }
    return true;
}

} // namespace vc::mail
