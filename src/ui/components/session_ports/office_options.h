#pragma once
// The office security policy as the user interface's components read it:
// whether users may hide security warnings, whether the login banner is
// shown, the office's own text for each warning kind, and the longest key
// lifetime in months (-1: the office sets no limit). The policy editor and
// the office data it comes from fill it in; a default-constructed policy is
// the program's built-in one (suppression allowed, login banner shown, no
// custom texts, no key-lifetime limit).
//
// Custom texts come from the office and are outside input: they are handed
// on as bytes and shown only through the bounded RTF reader.
#include <array>
#include <string>

inline constexpr int kWarningKindCount = 18;

class COfficeOptions
{
public:
    bool GetAllowSuppression() const { return allow_suppression_; }
    void SetAllowSuppression(bool allow) { allow_suppression_ = allow; }

    bool GetDisplayLoginWarning() const { return display_login_warning_; }
    void SetDisplayLoginWarning(bool display) { display_login_warning_ = display; }

    int GetKeyExpiryMonths() const { return key_expiry_months_; }
    void SetKeyExpiryMonths(int months) { key_expiry_months_ = months; }

    // The office's own text of a kind (RTF or plain bytes; empty: none).
    // Fatal for a kind outside 0 to 17.
    const std::string& GetCustomWarningText(int kind) const;
    void SetCustomWarningText(int kind, std::string text);

    // The text a warning of the kind shows: the custom text, or the built-in
    // text when the custom one is empty. Fatal for a kind outside 0 to 17.
    void GetWarningText(int kind, std::string& text) const;

private:
    bool allow_suppression_ = true;
    bool display_login_warning_ = true;
    int key_expiry_months_ = -1;
    std::array<std::string, kWarningKindCount> custom_texts_;
};
