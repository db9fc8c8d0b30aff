/*
 * Answers whether a command code is enabled at this moment. A code is checked against the range 0
 * to 96 and the lockout, then offered to the areas by their command ranges, and the first area
 * that claims it decides alone. What is left is judged by a plain function over a snapshot of the
 * session, so those rules depend on nothing but the code and the snapshot.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/security/office_options.h"
#include "ui/shell/central/central_interface.h"

namespace vc::shell {
namespace {

// The session as the window's own commands see it.
struct SessionFacts
{
    bool online;
    bool offline;
    bool transaction;
    // Level 0 passes every officer test below, a positive level only the ">= 0" ones, a negative
    // level none.
    std::int32_t officer_level;
    // Both modes are 0 while no policy is loaded, which disables the commands that test them.
    std::int32_t password_reset_mode;
    std::int32_t account_recovery_mode;
    int history_position;
    int history_count;
};

bool FrameCommandEnabled(int code, const SessionFacts& s)
{
    const bool connected = s.online || s.offline;
    const bool online_idle = s.online && !s.transaction;
    switch (code) {
    case 0: // Connect
        return !connected && !s.transaction;
    case 1: // Disconnect (also while a connection attempt runs)
        return connected || s.transaction;
    case 2: // Lockout
        return connected && !s.transaction;
    case 3: // Back
        return connected && s.history_position > 0;
    case 4: // Forward
        // With 3 entries, position 1 allows Forward (1 < 2) and position 2 does not. The test for
        // 0 keeps out the position -1 of an empty history.
        return connected && s.history_position >= 0 && s.history_position < s.history_count - 1;
    case 11: // View Security Policy
        return connected && !s.transaction;
    case 12: // Edit Security Policy
    case 14: // Share Groups
        return online_idle && s.officer_level == 0;
    case 13: // User Manager
        return online_idle && s.officer_level >= 0;
    case 92: // Coordinate Reset Password
        return online_idle && s.officer_level >= 0 && s.password_reset_mode != 0;
    case 93: // Enroll in Password Reset
        return online_idle && s.password_reset_mode != 0;
    case 94: // Coordinate Account Recovery
        return online_idle && s.officer_level >= 0 && s.account_recovery_mode != 0;
    case 95: // Enroll in Account Recovery
    case 96: // Participate in Account Recovery
        return online_idle && s.account_recovery_mode != 0;
    // Codes up to 96 that neither an area nor a case above claims end here too.
    default: // 5 to 10: user status, details, pass phrase, keys, key signing, options
        return online_idle;
    }
}

} // namespace

bool CentralInterface::IsCommandEnabled(int code) const
{
    if (code < 0 || code > 96)
        VC_FATAL_TEXT("CCentralInterface::IsCommandEnabled", "illegal/unknown command");
    // Comes before the areas are asked, so a lockout disables their commands as well.
    if (ports_.frame.IsLockedOut())
        return false;
    if (code >= DocumentsArea::kFirstCommand && code <= DocumentsArea::kLastCommand)
        return ports_.documents.IsCommandEnabled(code);
    if (code >= MessagesArea::kFirstCommand && code <= MessagesArea::kLastCommand)
        return ports_.messages.IsCommandEnabled(code);
    if (code >= BackupArea::kFirstCommand && code <= BackupArea::kLastCommand)
        return ports_.backup.IsCommandEnabled(code);
    if (code >= UserDirectoryArea::kFirstCommand && code <= UserDirectoryArea::kLastCommand)
        return ports_.users.IsCommandEnabled(code);
    if (code == ChatArea::kNewChatCommand)
        return ports_.chat.IsCommandEnabled(code);

    const COfficeOptions* policy = GetLoadedOfficeOptions();
    // The values are matched to the fields by position; swapping two of the same type would still
    // compile.
    const SessionFacts facts{IsOnline(false),
                             ports_.frame.GetSessionState() == FrameSessionState::Offline,
                             ports_.frame.IsTransactionRunning(),
                             ports_.frame.GetSecurityOfficerLevel(),
                             policy == nullptr ? 0 : policy->PasswordResetMode,
                             policy == nullptr ? 0 : policy->AccountRecoveryMode,
                             history_.Position(),
                             history_.Count()};
    return FrameCommandEnabled(code, facts);
}

} // namespace vc::shell
