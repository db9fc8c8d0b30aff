#include "ui/components/shell/shell_text.h"

void ParseSearchString(std::string_view text, std::vector<std::string>& terms)
{
    bool quoted = false;
    std::size_t start = 0;
    auto end_term = [&](std::size_t end) {
        if (end > start)
            terms.emplace_back(text.substr(start, end - start));
        start = end + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            quoted = !quoted;
            end_term(i);
        } else if (!quoted && (c == ' ' || c == ',' || c == ';')) {
            end_term(i);
        }
    }
    end_term(text.size());
}

bool IsValidEmailAddress(std::string_view text)
{
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0)
        return false;
    // Only the first full stop after the at sign counts.
    const std::size_t dot = text.find('.', at);
    return dot != std::string_view::npos && dot >= at + 2 && dot + 2 <= text.size();
}

std::string IntToString(int value)
{
    return std::to_string(value);
}
