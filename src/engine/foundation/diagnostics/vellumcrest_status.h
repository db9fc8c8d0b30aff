#pragma once
// vc::Status: the one way the engine says that it refused outside input (a
// file, a peer's object, the server's data, the disk) or could not finish an
// operation for a reason outside the program. It carries the reason text up
// to whoever shows it; the reason is the same text the trace log received.
// A bug of the program itself is never a Status: it is a fatal error.
//
//     vc::Status open_thing(...)
//     {
//         if (bad)
//             return vc::refuse("open_thing", "invalid header");  // logs "open_thing: invalid header"
//         return vc::Status::ok();
//     }
//     if (vc::Status status = open_thing(...); !status)
//         show(status.reason());
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vc {

class [[nodiscard]] Status
{
public:
    // Success.
    Status() = default;
    static Status ok() { return {}; }
    // A refusal with its reason. The caller logs it (or use vc::refuse, which
    // does both); an empty reason still counts as a refusal.
    static Status refused(std::string reason) { return Status(std::move(reason)); }

    bool is_ok() const { return !reason_.has_value(); }
    explicit operator bool() const { return is_ok(); }
    // The reason of a refusal; empty on success.
    const std::string& reason() const
    {
        static const std::string kNone;
        return reason_ ? *reason_ : kNone;
    }

private:
    explicit Status(std::string reason) : reason_(std::move(reason)) {}
    std::optional<std::string> reason_;
};

// Writes "function: detail" (or the detail alone without a function) to the
// trace log and returns it as a refusal.
Status refuse(std::string_view function, std::string_view detail);

// Writes a complete reason line to the trace log and returns it as a refusal.
Status refuse(std::string_view line);

} // namespace vc
