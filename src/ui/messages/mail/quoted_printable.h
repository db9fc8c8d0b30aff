#pragma once
// Quoted-printable (RFC 2045 section 6.7) for text parts that are not plain
// ASCII: CR LF stays a hard line break, lines are cut by soft breaks ("=")
// to at most 76 characters, a blank before a line end is encoded so that no
// transport can strip it, and an escape is never cut in two.
#include <string>
#include <string_view>

namespace vc::mail {

// `text` has CR LF line ends (a lone CR or LF is encoded like any byte).
void AppendQuotedPrintable(std::string_view text, std::string& encoded);

} // namespace vc::mail
