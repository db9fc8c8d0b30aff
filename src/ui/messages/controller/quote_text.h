#pragma once
// The quoting of a message's text in a reply or forward: the text rewrapped
// to a line length and every line led by a prefix (such as "> ").
//
// Width: the line length less the prefix, at least 10. Widths and lines
// count characters as a reader sees them (grapheme clusters of the UTF-8
// text: a letter with its accents, an emoji with its modifier, a flag), never
// bytes or code points, so a cut never falls inside one. Lines break after a
// blank, tab, CR, LF, ';', ',' or '-', which stays at the line's end
// (trailing white space is dropped); a word longer than the width is cut
// hard, the line then holding width + 1 characters. CR LF counts as one LF.
// A line already led by five copies of the prefix gets no further one. Every
// line of the result ends with LF: an empty text gives the prefix and LF, a
// text ending with LF a last line of the prefix alone.
#include <cstdint>
#include <string>
#include <string_view>

namespace vc::messages {

std::string QuoteText(std::string_view text, std::string_view prefix, std::uint32_t line_length);

} // namespace vc::messages
