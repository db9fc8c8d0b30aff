#pragma once
// A name from outside as the office's refusals and log may show it. The log
// keeps one entry a line and a refusal text goes back to the sender's
// screen: a sent name that holds a line break (or any control character) or
// bytes that are not UTF-8 would write text of the sender's choosing into
// either, so such a name is only described.
#include <string>
#include <string_view>

namespace vc::office {

std::string printable(std::string_view name);

// The name with every byte a terminal could act on spelled out: control
// characters (C0, DEL, C1), bytes that are not part of valid UTF-8 and the
// backslash become \xNN (the backslash \\), so that a stored name shown to
// the operator can neither move the cursor nor pass for another name.
std::string escaped(std::string_view name);

} // namespace vc::office
