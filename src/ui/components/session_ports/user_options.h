#pragma once
// The current user's options as the warning dialogs see them: the eight
// warning show flags, in the order the options page lists them. The user's
// full options (kept on the server) take this place once the options area
// exists; the flags and their order stay as they are here.
#include <array>
#include <cstddef>

enum class WarningShowFlag {
    Edit,
    View,
    Import,
    Export,
    Work,
    SecureDelete,
    KeyTrustLevel,
    Email,
};

inline constexpr std::size_t kWarningShowFlagCount = 8;

// The flag's label on the options page ("Show Edit Warning" ...).
const char* WarningShowFlagLabel(WarningShowFlag flag);

class COptions
{
public:
    // A new user sees every warning.
    COptions() { show_.fill(true); }

    bool GetShowWarning(WarningShowFlag flag) const { return show_[Index(flag)]; }
    void SetShowWarning(WarningShowFlag flag, bool show) { show_[Index(flag)] = show; }

private:
    static std::size_t Index(WarningShowFlag flag) { return static_cast<std::size_t>(flag); }

    std::array<bool, kWarningShowFlagCount> show_{};
};
