#pragma once
// An SMTP server for one connection on a thread of the test, answering each
// command from a script: what a fault of a real server looks like, on
// loopback. It records the command lines and the raw data it received.
#include "platform/vc_socket.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace vc::mail::test {

struct SmtpScript
{
    std::string greeting = "220 scripted ready\r\n";
    // Replies by verb ("HELO", "MAIL", "RCPT", "DATA", "RSET", "QUIT" and "."
    // for the end of the data), used in order; the last one repeats.
    std::map<std::string, std::vector<std::string>> replies;
    bool byte_by_byte = false;
    bool silent_after_data = false;
    // The greeting waits for ReleaseGreeting (a server slow to answer).
    bool hold_greeting = false;
};

class ScriptedSmtpServer
{
public:
    explicit ScriptedSmtpServer(SmtpScript script) : script_(std::move(script))
    {
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedSmtpServer()
    {
        // Neither a client that never came nor one still connected keeps the
        // test waiting.
        ReleaseGreeting();
        ::shutdown(listener_.fd(), SHUT_RDWR);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (connection_fd_ >= 0)
                ::shutdown(connection_fd_, SHUT_RDWR);
        }
        thread_.join();
    }
    ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
    ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

    std::uint16_t port() const { return listener_.port(); }

    // Whether a client has connected (it may have gone since).
    bool Connected()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return connected_;
    }
    // Whether the data has arrived up to its final ".".
    bool DataReceived()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return !data_.empty();
    }
    void ReleaseGreeting()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            greeting_released_ = true;
        }
        greeting_changed_.notify_all();
    }

    // Waits until the client has gone (or QUIT was answered).
    void WaitClosed()
    {
        std::unique_lock<std::mutex> hold(lock_);
        closed_changed_.wait(hold, [this] { return closed_; });
    }
    std::vector<std::string> Commands()
    {
        WaitClosed();
        return commands_;
    }
    // Everything after the 354 reply up to and including the final ".".
    std::string Data()
    {
        WaitClosed();
        return data_;
    }

private:
    static std::string VerbOf(const std::string& line)
    {
        const std::size_t end = line.find_first_of(" :");
        return line.substr(0, end);
    }

    std::string NextReply(const std::string& verb)
    {
        static const std::map<std::string, std::string> defaults = {
            {"HELO", "250 hello\r\n"},    {"MAIL", "250 sender ok\r\n"}, {"RCPT", "250 recipient ok\r\n"},
            {"DATA", "354 go ahead\r\n"}, {".", "250 queued\r\n"},       {"RSET", "250 reset\r\n"},
            {"QUIT", "221 bye\r\n"}};
        auto& queue = script_.replies[verb];
        if (queue.empty()) {
            const auto found = defaults.find(verb);
            return found == defaults.end() ? "500 unknown\r\n" : found->second;
        }
        std::string reply = queue.front();
        if (queue.size() > 1)
            queue.erase(queue.begin());
        return reply;
    }

    bool Reply(vc::platform::TcpSocket& socket, const std::string& reply)
    {
        const std::size_t step = script_.byte_by_byte ? 1 : reply.size();
        for (std::size_t at = 0; at < reply.size(); at += step) {
            const std::size_t length = std::min(step, reply.size() - at);
            for (std::size_t sent = 0; sent < length;) {
                const auto result = socket.send(reply.data() + at + sent, length - sent);
                if (result.kind != vc::platform::IoResult::Kind::transferred)
                    return false;
                sent += result.count;
            }
        }
        return true;
    }

    void Serve()
    {
        vc::platform::TcpSocket socket = listener_.accept();
        {
            std::unique_lock<std::mutex> hold(lock_);
            connection_fd_ = socket.valid() ? socket.fd() : -1;
            connected_ = socket.valid();
            if (script_.hold_greeting)
                greeting_changed_.wait(hold, [this] { return greeting_released_; });
        }
        if (socket.valid())
            Converse(socket);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            connection_fd_ = -1;
            socket.close();
            closed_ = true;
        }
        closed_changed_.notify_all();
    }

    void Converse(vc::platform::TcpSocket& socket)
    {
        if (!Reply(socket, script_.greeting))
            return;
        std::string pending;
        bool in_data = false;
        char buffer[4096];
        for (;;) {
            const auto result = socket.receive(buffer, sizeof buffer);
            if (result.kind != vc::platform::IoResult::Kind::transferred || result.count == 0)
                return;
            pending.append(buffer, result.count);
            for (;;) {
                if (in_data) {
                    const std::size_t end = pending.find("\r\n.\r\n");
                    if (end == std::string::npos)
                        break;
                    Record(data_, pending.substr(0, end + 5));
                    pending.erase(0, end + 5);
                    in_data = false;
                    if (script_.silent_after_data)
                        continue;
                    if (!Reply(socket, NextReply(".")))
                        return;
                    continue;
                }
                const std::size_t end = pending.find("\r\n");
                if (end == std::string::npos)
                    break;
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                {
                    const std::lock_guard<std::mutex> hold(lock_);
                    commands_.push_back(line);
                }
                const std::string verb = VerbOf(line);
                const std::string reply = NextReply(verb);
                if (!Reply(socket, reply))
                    return;
                if (verb == "QUIT")
                    return;
                in_data = verb == "DATA" && reply.rfind("354", 0) == 0;
            }
        }
    }

    void Record(std::string& into, const std::string& bytes)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        into += bytes;
    }

    SmtpScript script_;
    vc::platform::TcpListener listener_;
    int connection_fd_ = -1; // guarded by lock_
    std::mutex lock_;
    std::condition_variable closed_changed_;
    bool closed_ = false;
    bool connected_ = false;
    std::condition_variable greeting_changed_;
    bool greeting_released_ = false;
    std::vector<std::string> commands_;
    std::string data_;
    std::thread thread_;
};

} // namespace vc::mail::test
