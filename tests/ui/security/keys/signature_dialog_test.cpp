// The signature dialog: the signer's names, the date, the caller's note,
// Verified from the caller's check of the signed record, and Fingerprint
// opening the signer's sheet at the signature's key index.
#include "keys_bench.h"

#include "support/log_capture.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/keys/signature_dialog.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::security::CSignatureDialog;
using vc::security::SignatureCheck;

const QString kNote = QStringLiteral("This digital signature applies to the share group.");

// Values copied out of the dialog while it is open, so the expectations can be checked after it
// has closed.
struct Seen
{
    QString verified;
    bool fingerprint_enabled = false;
};

// Queues the scripted visit first, then runs the dialog. The controls are read in the Run step,
// before OK is pressed. The lambda fills the local by reference, which works because DoModal
// returns before this function does.
Seen RunSignatureDialog(KeysBench& b, const vellumcrest_user& signer,
                        const vellumcrest_digital_signature& signature, SignatureCheck check)
{
    Seen seen;
    b.modal.Expect(QStringLiteral("Vellumcrest - Signature"))
        .Run([&](QWidget* dialog) {
            seen.verified = FieldText(dialog, kIdSignatureVerified);
            seen.fingerprint_enabled = FindControl(dialog, kIdSignatureSignerFingerprint)->isEnabled();
        })
        .Press(QStringLiteral("OK"));
    // The check is a by-value parameter, so moving it into the dialog leaves the caller's copy
    // usable.
    CSignatureDialog dialog(nullptr, b.session, kNote, signer, signature, std::move(check));
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    return seen;
}

TEST(SignatureDialog, ShowsTheSignerTheDateAndTheNote)
{
    KeysBench b;
    vellumcrest_user& olga = b.AddUser("olga");
    vellumcrest_digital_signature signature;
    signature.signer_user_name = "olga";
    signature.key_index = 0;
    signature.time = 1234567890;
    b.modal.Expect(QStringLiteral("Vellumcrest - Signature"))
        .Run([&](QWidget* dialog) {
            EXPECT_EQ(FieldText(dialog, kIdFingerprintUserName), QStringLiteral("olga"));
            // The bench gives a user added as "olga" the full name "olga full".
            EXPECT_EQ(FieldText(dialog, kIdFingerprintFullName), QStringLiteral("olga full"));
            EXPECT_EQ(FieldText(dialog, kIdFingerprintOfficeName), QString::fromLatin1(kTestOffice));
            // The expected date comes from the signature's own text instead of a literal, so the
            // test does not depend on the date format or the time zone.
            EXPECT_EQ(FieldText(dialog, kIdSigningDate), QString::fromStdString(signature.get_date_text()));
            EXPECT_EQ(FieldText(dialog, kIdSignatureNote), kNote);
        })
        .Press(QStringLiteral("OK"));
    // No check is passed here; what Verified shows without one is covered by the table in the next
    // test.
    CSignatureDialog dialog(nullptr, b.session, kNote, olga, signature);
    dialog.DoModal();
    EXPECT_TRUE(b.modal.finished());
}

TEST(SignatureDialog, VerifiedSaysYesOnlyWhenTheCallersCheckPasses)
{
    const struct
    {
        const char* what;
        // The two share group rows set this to the opposite of the expected answer. A dialog or
        // factory that asked about the office data instead of the group would therefore turn "Yes"
        // into "No" for "board", and "No" into "Yes" for "guests".
        bool policy_verifies;
        const char* group; // null: the policy's check
        bool with_check;
        std::int32_t key_index;
        const char* verified;
        // Follows the key index and not the verification result: rows that say "No" at index 0
        // still offer the fingerprint, and only index 3, which the signer lacks, disables it. That
        // row also has a passing check, so a missing key alone is enough for "No".
        bool fingerprint_enabled;
    } cases[] = {
        {"a policy that verifies", true, nullptr, true, 0, "Yes", true},
        {"a share group that verifies", false, "board", true, 0, "Yes", true},
        {"a policy altered by a byte", false, nullptr, true, 0, "No", true},
        {"a share group that does not verify", true, "guests", true, 0, "No", true},
        {"no check", true, nullptr, false, 0, "No", true},
        {"a key set the signer lacks", true, nullptr, true, 3, "No", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeysBench b;
        vellumcrest_user& olga = b.AddUser("olga");
        b.engine.script.office_data_signature_verifies = c.policy_verifies;
        b.engine.script.verified_share_groups = {"board"};
        vellumcrest_digital_signature signature;
        signature.signer_user_name = "olga";
        signature.key_index = c.key_index;
        // Stays an empty function in the "no check" row, which the dialog must show as "No" even
        // though the engine would verify the policy.
        SignatureCheck check;
        if (c.with_check)
            check = c.group ? vc::security::ShareGroupSignatureCheck(b.engine, c.group)
                            : vc::security::OfficeDataSignatureCheck(b.engine);
        // Must exist before the dialog runs, since the message is logged while the dialog
        // initialises.
        LogCapture log;
        const Seen seen = RunSignatureDialog(b, olga, signature, check);
        EXPECT_EQ(seen.verified, QString::fromLatin1(c.verified));
        EXPECT_EQ(seen.fingerprint_enabled, c.fingerprint_enabled);
        // An OnInitDialog message is expected for each "No" and for no "Yes", whatever the cause
        // of the refusal.
        EXPECT_EQ(log.contains_prefix("CSignatureDialog::OnInitDialog: "), std::string(c.verified) == "No");
    }
}

TEST(SignatureDialog, TheChecksAnswerNoWhileTheEngineIsNotReady)
{
    KeysBench b;
    b.engine.script.office_data_signature_verifies = true;
    b.engine.script.verified_share_groups = {"board"};
    // Stopped after the script was told to verify both, so a false answer can only come from the
    // engine's state and not from the scripted results.
    b.engine.stop_offline();
    // The trailing parentheses run the returned check at once; the factory itself gives no
    // verdict.
    EXPECT_FALSE(vc::security::OfficeDataSignatureCheck(b.engine)());
    EXPECT_FALSE(vc::security::ShareGroupSignatureCheck(b.engine, "board")());
}

TEST(SignatureDialog, FingerprintOpensTheSignersSheetAtTheSignaturesKeyIndex)
{
    KeysBench b;
    vellumcrest_user& olga = b.AddUser("olga", 3);
    vellumcrest_digital_signature signature;
    signature.signer_user_name = "olga";
    // Not the first key, so a sheet that ignored the signature's index and opened at index 0 would
    // show a different number.
    signature.key_index = 1;
    QString key_number;
    b.modal.Expect(QStringLiteral("Vellumcrest - Signature"))
        .Run([&](QWidget* dialog) {
            // The click opens the fingerprint sheet from within this step, before the signature
            // dialog's own OK is pressed. The sheet's expectation, queued second below, therefore
            // has to be in place before DoModal starts.
            static_cast<QPushButton*>(FindControl(dialog, kIdSignatureSignerFingerprint))->click();
        })
        .Press(QStringLiteral("OK"));
    b.modal.Expect(QStringLiteral("Vellumcrest - Key Fingerprint for olga"))
        .Run([&](QWidget* sheet) { key_number = FieldText(sheet, kIdKeyNumber); })
        .Press(QStringLiteral("OK"));
    CSignatureDialog dialog(nullptr, b.session, kNote, olga, signature,
                            vc::security::OfficeDataSignatureCheck(b.engine));
    dialog.DoModal();
    EXPECT_TRUE(b.modal.finished());
    // Key indexes count from 0 and the sheet's numbers from 1, so key_index 1 reads "2".
    EXPECT_EQ(key_number, QStringLiteral("2"));
}

} // namespace
} // namespace vc::test
