/*
 * Maps each warning flag to a fixed label; the labels are string literals, so callers may keep the
 * pointer and must not free it.
 */
#include "ui/components/session_ports/user_options.h"

const char* WarningShowFlagLabel(WarningShowFlag flag)
{
    switch (flag) {
    case WarningShowFlag::Edit:
        return "Show Edit Warning";
    case WarningShowFlag::View:
        return "Show View Warning";
    case WarningShowFlag::Import:
        return "Show Import Warning";
    case WarningShowFlag::Export:
        return "Show Export Warning";
    case WarningShowFlag::Work:
        return "Show Work Warning";
    case WarningShowFlag::SecureDelete:
        return "Show Secure Delete Warning";
    case WarningShowFlag::KeyTrustLevel:
        return "Show Key Trust Level Warning";
    case WarningShowFlag::Email:
        return "Show Email Warning";
    }
    // Reached by a value that no case names; the caller gets an empty string, not null.
    return "";
}
