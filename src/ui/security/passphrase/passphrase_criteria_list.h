#pragma once
// The list of unmet pass-phrase criteria that the change-password dialog and
// the first-login wizard's password page show while the user types: one
// column "Password Strength Criteria Not Met", one row per line of
// GetPassphraseValidityErrors and, when the confirmation differs from the
// new pass phrase, "Confirmation must match the new password"; each row
// carries image 55 of the general strip. The owner enables OK or Next
// exactly when the list IsEmpty.
//
// The pass phrases are only read, through ObfuscatedString; no row holds
// any of their text.
#include "ui/security/passphrase/passphrase_rules.h"

#include <QIcon>
#include <QStringList>
#include <QTreeWidget>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class vellumcrest_user;

namespace vc::security {

// The user's values that a pass phrase must not contain (UTF-8).
struct PassphraseKnownValues
{
    std::string user_name;
    std::string full_name;
    std::string office_name;
    std::string email;
    std::string description;
    std::string phone;

    static PassphraseKnownValues Of(const vellumcrest_user& user);
};

// The mask of CheckPassphraseValidity for these known values; `now` only for tests.
std::uint32_t CheckPassphraseAgainst(const COfficeOptions& policy, const ObfuscatedString& candidate,
                                     const PassphraseKnownValues& known, SpellChecker& spell_checker,
                                     PassphraseHistory history, std::optional<std::time_t> now = {});

class PassphraseCriteriaList : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kUnmetImage = 55;

    explicit PassphraseCriteriaList(QWidget* parent = nullptr);

    // Rebuilds the rows for the new pass phrase and its confirmation, then
    // fits the column. Returns IsEmpty().
    bool Update(const COfficeOptions& policy, const ObfuscatedString& new_passphrase,
                const ObfuscatedString& confirmation, const PassphraseKnownValues& known,
                SpellChecker& spell_checker, PassphraseHistory history = {},
                std::optional<std::time_t> now = {});

    bool IsEmpty() const { return topLevelItemCount() == 0; }
    QStringList Rows() const;

    static QString ColumnTitle();
    static QString ConfirmationRow();

private:
    QIcon unmet_icon_;
};

} // namespace vc::security
