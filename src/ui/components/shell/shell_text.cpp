/*
 * Splits search texts in one pass over the bytes, and wraps an address form test and a number
 * conversion.
 */
#include "ui/components/shell/shell_text.h"

#include "engine/objects/users/vellumcrest_user_name_rules.h"

void ParseSearchString(std::string_view text, std::vector<std::string>& terms)
{
    bool quoted = false;
    std::size_t start = 0;
    // Also steps over the separator at end. For a "b c",d the terms are a, b c and d; the comma
    // after the quote closes an empty term.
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
    return vc::users::has_email_address_form(text, 1);
}

std::string IntToString(int value)
{
    return std::to_string(value);
}
