// The fingerprint sheet: which key set it shows and how, the trust path and
// signatures of the trust page, the recovery page, and the nested sheets a
// signature row opens for signers named by other users' data.
#include "keys_bench.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/dialogs/column_headings.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/security/keys/fingerprint_dialog.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/keys/security_users_tree_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vc::test {
namespace {

using vc::security::CFingerprintDialog;
using vc::security::DoFingerprintDialog;

const QString kFingerprintTitle = QStringLiteral("Vellumcrest - Key Fingerprint for ");

// Holds copies of the texts, because the sheet is closed by the time the tests compare them.
struct KeyPageText
{
    QString number, type, created, expiry, hex, words;
};

KeyPageText KeyPageOf(const QWidget* sheet)
{
    // The values are matched to the members by position, so this order has to follow the
    // declaration in KeyPageText.
    return {FieldText(sheet, kIdKeyNumber),      FieldText(sheet, kIdKeyType),
            FieldText(sheet, kIdDateCreated),    FieldText(sheet, kIdExpiryDate),
            FieldText(sheet, kIdFingerprintHex), FieldText(sheet, kIdFingerprintWords)};
}

// Opens the sheet for the user at the index and reads its key page.
KeyPageText RunKeyPage(KeysBench& b, const vellumcrest_user& user, std::int32_t key_index)
{
    KeyPageText read;
    b.modal.Expect(kFingerprintTitle + QString::fromStdString(user.get_username()))
        .Run([&](QWidget* sheet) { read = KeyPageOf(sheet); })
        .Press(QStringLiteral("OK"));
    // The sheet reports kIdCancel even though its OK button closes it.
    EXPECT_EQ(DoFingerprintDialog(b.session, nullptr, user, key_index), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    return read;
}

void ShowPage(QWidget* sheet, int page)
{
    // The cast is unchecked, so the window must be the fingerprint sheet. The tests use page 1 for
    // trust and signatures and page 2 for recovery.
    static_cast<CFingerprintDialog*>(sheet)->GetTabControl()->setCurrentIndex(page);
}

CszListCtrl* ListOf(const QWidget* sheet, int id)
{
    // Also an unchecked cast: the id has to belong to one of the sheet's lists.
    return static_cast<CszListCtrl*>(FindControl(sheet, id));
}

// Reads rows from top to bottom and cells from left to right, so comparing the result also checks
// the order shown.
std::vector<QStringList> RowsOf(const CszListCtrl* list)
{
    std::vector<QStringList> rows;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->topLevelItem(row)->text(column);
        rows.push_back(cells);
    }
    return rows;
}

// An index of -1 stands for the newest key set and other indexes count from 0, while the number
// shown counts from 1. With two key sets, -1 and 1 both show "2", and 0 shows "1".
TEST(FingerprintDialog, TheKeyPageShowsTheKeySetTheIndexNames)
{
    KeysBench b;
    vellumcrest_user& bob = b.AddUser("bob", 2);
    b.session.policy.SecurityLevel = 0;
    // Takes the policy's lifetime out of the expiry, which is expected to read "Does not expire".
    b.session.policy.KeyExpiryMonths = -1;
    std::string newest_hex, newest_words, older_hex, older_words;
    // The expected texts come straight from the key sets, with the same arguments the bench's
    // fingerprint hook uses.
    bob.get_key_set(1).get_fingerprint(b.keys.crypto, 0, newest_hex, newest_words);
    bob.get_key_set(0).get_fingerprint(b.keys.crypto, 0, older_hex, older_words);

    const KeyPageText by_minus_one = RunKeyPage(b, bob, -1);
    const KeyPageText by_newest = RunKeyPage(b, bob, 1);
    const KeyPageText older = RunKeyPage(b, bob, 0);
    EXPECT_EQ(by_minus_one.number, QStringLiteral("2"));
    EXPECT_EQ(by_minus_one.hex, QString::fromStdString(newest_hex));
    // Equality with the engine's text would also hold if both were empty; the fixed length rules
    // that out.
    EXPECT_EQ(by_minus_one.hex.size(), 44);
    EXPECT_EQ(by_minus_one.words, QString::fromStdString(newest_words));
    EXPECT_EQ(by_minus_one.type, QString::fromStdString(b.session.policy.GetCurveName()));
    EXPECT_FALSE(by_minus_one.type.isEmpty());
    EXPECT_EQ(by_minus_one.created, QString::fromStdString(DateFormat(bob.get_key_set(1).creation_time)));
    EXPECT_EQ(by_minus_one.expiry, QStringLiteral("Does not expire"));
    for (const QString& text : {by_newest.number, by_newest.type, by_newest.created, by_newest.expiry,
                                by_newest.hex, by_newest.words})
        EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(by_newest.hex, by_minus_one.hex);
    EXPECT_EQ(by_newest.number, by_minus_one.number);
    EXPECT_EQ(older.number, QStringLiteral("1"));
    EXPECT_EQ(older.hex, QString::fromStdString(older_hex));
}

// A lifetime of -1 months sets no limit, and of the limits that are set the smaller counts: 6 and
// 24 months expire like 6 alone, whichever side the 6 is on.
TEST(FingerprintDialog, TheShorterOfTheKeysAndThePolicysLifetimeSetsTheExpiry)
{
    const struct
    {
        const char* what;
        std::int32_t key_months;
        std::int32_t policy_months;
    } cases[] = {{"neither", -1, -1},
                 {"policy only", -1, 6},
                 {"key only", 6, -1},
                 {"both, the key's shorter", 6, 24},
                 {"both, the policy's shorter", 24, 6}};
    // Cases are compared with one another instead of with a computed date, so the test needs no
    // calendar arithmetic of its own.
    std::map<std::string, QString> expiry;
    for (const auto& c : cases) {
        KeysBench b;
        // Made directly because AddUser has no parameter for the key's lifetime.
        b.users["bob"] = make_user_with_keys(b.keys.crypto, "bob", "bob pass phrase", 1, 0, c.key_months);
        b.session.policy.KeyExpiryMonths = c.policy_months;
        expiry[c.what] = RunKeyPage(b, *b.users["bob"], -1).expiry;
    }
    EXPECT_EQ(expiry["neither"], QStringLiteral("Does not expire"));
    // Anchors the equalities that follow, which would also hold if no case expired at all.
    EXPECT_NE(expiry["key only"], QStringLiteral("Does not expire"));
    EXPECT_EQ(expiry["policy only"], expiry["key only"]);
    EXPECT_EQ(expiry["both, the key's shorter"], expiry["key only"]);
    EXPECT_EQ(expiry["both, the policy's shorter"], expiry["policy only"]);
}

TEST(FingerprintDialog, WithoutAFingerprintTheSixKeyFieldsStayEmptyAndOneOkButtonCloses)
{
    KeysBench b;
    vellumcrest_user& bob = b.AddUser("bob");
    // The bench otherwise answers this call from the key set itself. With it failing, the user's
    // name, full name and office must still show, as they do not depend on the fingerprint.
    b.engine.script.failing_calls.insert("get_key_set_fingerprint");
    b.modal.Expect(kFingerprintTitle + QStringLiteral("bob"))
        .Run([&](QWidget* sheet) {
            EXPECT_EQ(FieldText(sheet, kIdFingerprintUserName), QStringLiteral("bob"));
            EXPECT_EQ(FieldText(sheet, kIdFingerprintFullName), QStringLiteral("bob full"));
            EXPECT_EQ(FieldText(sheet, kIdFingerprintOfficeName), QString::fromLatin1(kTestOffice));
            const KeyPageText read = KeyPageOf(sheet);
            for (const QString& text :
                 {read.number, read.type, read.created, read.expiry, read.hex, read.words})
                EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            QStringList visible;
            // Buttons on the tab pages have another parent, so this keeps just the sheet's own
            // row. Comparing the whole list then also proves that there is no second button.
            for (const QPushButton* button : sheet->findChildren<QPushButton*>())
                if (button->isVisible() && button->parentWidget() == sheet)
                    visible << button->text();
            EXPECT_EQ(visible, QStringList{QStringLiteral("OK")});
        })
        .Press(QStringLiteral("OK"));
    EXPECT_EQ(DoFingerprintDialog(b.session, nullptr, bob, -1), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
}

// Entries are added from the far end of the path, alice, bob, carol, and shown in reverse. The
// first row is the sheet's user, dave, signed by carol; carol then becomes the user of the next
// row, signed by bob, and bob is signed by alice.
TEST(FingerprintDialog, TheTrustPathRunsFromTheLastEntryWithEachSignerSigningTheNextRow)
{
    KeysBench b;
    vellumcrest_user& dave = b.AddUser("dave");
    dave.trust_path.level = kTrustIndirect;
    dave.trust_path.add_entry("alice", true, 0, 100);
    dave.trust_path.add_entry("bob", true, 2, 200);
    dave.trust_path.add_entry("carol", false, 1, 300);
    b.modal.Expect(kFingerprintTitle + QStringLiteral("dave"))
        .Run([&](QWidget* sheet) {
            ShowPage(sheet, 1);
            EXPECT_EQ(FindControl(sheet, kIdTrustIcon)->property("imageIndex").toInt(), kTrustImageIndirect);
            EXPECT_EQ(static_cast<QLabel*>(FindControl(sheet, kIdTrustLevelText))->text(),
                      QStringLiteral("Indirectly trusted"));
            const CszListCtrl* path = ListOf(sheet, kIdTrustPathList);
            // The fourth column is the entry's key index plus one: carol's 1 reads "2", bob's 2
            // reads "3" and alice's 0 reads "1".
            const std::vector<QStringList> expected = {
                {"dave", "carol", "No", "2", QString::fromStdString(DateTimeFormat(300))},
                {"carol", "bob", "Yes", "3", QString::fromStdString(DateTimeFormat(200))},
                {"bob", "alice", "Yes", "1", QString::fromStdString(DateTimeFormat(100))},
            };
            EXPECT_EQ(RowsOf(path), expected);
            // The row's data keeps the index counted from 0, here bob's 2, while the cell shows
            // "3".
            EXPECT_EQ(path->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 2);
            // Room for a vertical scroll bar is set aside whether or not one shows. With contents
            // 516 wide and a bar of 16, client is 500 and each fifth is 100.
            const int client =
                path->contentsRect().width() - path->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            EXPECT_EQ(path->columnWidth(4), client / 5);
            // The widest column gives a cut heading ("Key Number") its room.
            const CszListCtrl* signatures = ListOf(sheet, kIdSignatureList);
            // With a fifth of 100, a heading that needs 112 lacks 12, so column 3 gets 200 - 12 =
            // 188; a heading that needs 90 lacks nothing and column 3 keeps 200. The client width
            // was measured on the path list, so this holds only while both lists are equally wide.
            const int key_number_lacks = std::max(0, HeadingWidth(*signatures->header(), 2) - client / 5);
            EXPECT_EQ(signatures->columnWidth(3), 2 * client / 5 - key_number_lacks);
        })
        .Press(QStringLiteral("OK"));
    DoFingerprintDialog(b.session, nullptr, dave, -1);
    EXPECT_TRUE(b.modal.finished());
}

// An unknown level shares the untrusted icon and differs only in its text, so both are checked.
TEST(FingerprintDialog, TrustLevelsShowTheirIconsAndTexts)
{
    const struct
    {
        std::int32_t level;
        int image;
        const char* text;
    } cases[] = {{kTrustFull, kTrustImageFull, "Fully trusted"},
                 {kTrustIndirect, kTrustImageIndirect, "Indirectly trusted"},
                 {kTrustUntrusted, kTrustImageUntrusted, "Untrusted"},
                 {kTrustUnknown, kTrustImageUntrusted, "Unknown"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KeysBench b;
        vellumcrest_user& bob = b.AddUser("bob");
        bob.trust_path.level = c.level;
        b.modal.Expect()
            .Run([&](QWidget* sheet) {
                ShowPage(sheet, 1);
                EXPECT_EQ(FindControl(sheet, kIdTrustIcon)->property("imageIndex").toInt(), c.image);
                EXPECT_EQ(static_cast<QLabel*>(FindControl(sheet, kIdTrustLevelText))->text(),
                          QString::fromLatin1(c.text));
            })
            .Press(QStringLiteral("OK"));
        DoFingerprintDialog(b.session, nullptr, bob, -1);
    }
}

// The trust path belongs to the user and not to a key set, so the sheet has to leave it out for an
// older one. Signatures belong to the key set, so each index must show its own signers.
TEST(FingerprintDialog, AnOlderKeySetIsUntrustedWithItsOwnSignaturesAndNoRecoveryData)
{
    KeysBench b;
    // The bench's map holds users by pointer, so this reference stays valid while others are
    // added. Adding the same name again would replace the user and leave it dangling.
    vellumcrest_user& alice = b.AddUser("alice");
    vellumcrest_user& carol = b.AddUser("carol");
    vellumcrest_user& bob = b.AddUser("bob", 1);
    alice.sign_user_key_set(bob, b.keys.crypto, true); // on bob's first key set
    // A signature goes on the key set that is newest at that moment, so this line must stay
    // between the two signings.
    bob.make_key_set(b.keys.crypto, -1);
    carol.sign_user_key_set(bob, b.keys.crypto, false); // on the newest
    // Full trust and a filled path make the check meaningful: "Untrusted" and an empty path on the
    // older key set can then come only from the index.
    bob.trust_path.level = kTrustFull;
    bob.trust_path.add_entry("alice", true, 0, 100);

    // Opens the sheet for one key set and returns its signature rows. The trust and recovery
    // checks apply to index 0 alone, the older key set.
    const auto signers_of = [&](std::int32_t key_index) {
        std::vector<QStringList> rows;
        b.modal.Expect()
            .Run([&](QWidget* sheet) {
                ShowPage(sheet, 1);
                if (key_index == 0) {
                    EXPECT_EQ(FindControl(sheet, kIdTrustIcon)->property("imageIndex").toInt(),
                              kTrustImageUntrusted);
                    EXPECT_EQ(static_cast<QLabel*>(FindControl(sheet, kIdTrustLevelText))->text(),
                              QStringLiteral("Untrusted"));
                    EXPECT_EQ(ListOf(sheet, kIdTrustPathList)->topLevelItemCount(), 0);
                }
                rows = RowsOf(ListOf(sheet, kIdSignatureList));
                ShowPage(sheet, 2);
                if (key_index == 0) {
                    EXPECT_TRUE(FieldText(sheet, kIdRecoveryAgentTotal).isEmpty());
                    EXPECT_EQ(ListOf(sheet, kIdRecoveryAgentList)->topLevelItemCount(), 0);
                }
            })
            .Press(QStringLiteral("OK"));
        DoFingerprintDialog(b.session, nullptr, bob, key_index);
        return rows;
    };
    const std::vector<QStringList> older = signers_of(0);
    ASSERT_EQ(older.size(), 2u); // alice's and bob's own
    // Only the first three cells are compared. The second is the flag given to sign_user_key_set,
    // and the third is the number of the signer's own key set.
    EXPECT_EQ(older[0].mid(0, 3), (QStringList{"alice", "Yes", "1"}));
    const std::vector<QStringList> newest = signers_of(-1);
    ASSERT_EQ(newest.size(), 2u); // bob's own and carol's, in signer order
    // Bob's own signature was made with his second key set, hence "2".
    EXPECT_EQ(newest[0].mid(0, 3), (QStringList{"bob", "Yes", "2"}));
    EXPECT_EQ(newest[1].mid(0, 3), (QStringList{"carol", "No", "1"}));
}

// The signer is looked up by name among the bench's users. Mallory is not there, so the click does
// nothing visible; carol is there with a single key set, so index 0 opens her sheet and index 5
// brings a message instead.
TEST(FingerprintDialog, ASignatureRowOpensItsSignerOnlyWhenTheSignerHoldsThatKeySet)
{
    const struct
    {
        const char* what;
        const char* signer;
        std::int32_t key_index;
        bool opens;
        bool tells_no_key;
    } cases[] = {{"a known signer", "carol", 0, true, false},
                 {"an unknown signer", "mallory", 0, false, false},
                 {"a key set the signer lacks", "carol", 5, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeysBench b;
        vellumcrest_user& bob = b.AddUser("bob");
        b.AddUser("carol");
        auto signature = std::make_unique<vellumcrest_digital_signature>();
        signature->signer_user_name = c.signer;
        signature->key_index = c.key_index;
        signature->kind = 1;
        bob.get_key_set(0).add_signature(std::move(signature));
        // Queued only where the message is expected; the count of questions at the end confirms
        // that the other cases asked nothing.
        if (c.tells_no_key)
            b.prompter.Answer(PromptAnswer::Ok);
        bool nested = false;
        b.modal.Expect(kFingerprintTitle + QStringLiteral("bob"))
            .Run([&](QWidget* sheet) {
                ShowPage(sheet, 1);
                CszListCtrl* list = ListOf(sheet, kIdSignatureList);
                auto* button = static_cast<QPushButton*>(FindControl(sheet, kIdSignatureFingerprint));
                EXPECT_FALSE(button->isEnabled());
                // Bob's own signature is in the list too, so the row is found by the signer's name
                // and not by position.
                for (int row = 0; row < list->topLevelItemCount(); ++row)
                    if (list->topLevelItem(row)->text(0) == QString::fromLatin1(c.signer))
                        list->topLevelItem(row)->setSelected(true);
                EXPECT_TRUE(button->isEnabled());
                // Returns once the nested sheet or the message has been answered, so the outer
                // sheet's OK is pressed after that.
                button->click();
            })
            .Press(QStringLiteral("OK"));
        if (c.opens)
            b.modal.Expect(kFingerprintTitle + QString::fromLatin1(c.signer))
                .Run([&](QWidget* sheet) {
                    nested = true;
                    EXPECT_EQ(FieldText(sheet, kIdKeyNumber), QString::number(c.key_index + 1));
                })
                .Press(QStringLiteral("OK"));
        // The nested sheet's script step comes after the outer one's Run, which opened it.
        DoFingerprintDialog(b.session, nullptr, bob, -1);
        // The flag is set inside the nested sheet's step, which shows that the sheet really ran
        // and was not merely expected.
        EXPECT_EQ(nested, c.opens);
        EXPECT_EQ(b.prompter.asked().size(), c.tells_no_key ? 1u : 0u);
        if (c.tells_no_key) {
            EXPECT_EQ(b.prompter.asked().front().text, QStringLiteral("This user does not have a key."));
        }
    }
}

// This entry takes no key index. The user has two key sets, so the number "2" tells the newest
// from the first.
TEST(FingerprintDialog, TheUsersTreesFingerprintOpensTheSheetForTheNewestKeySet)
{
    KeysBench b;
    vellumcrest_user& bob = b.AddUser("bob", 2);
    vc::security::SecurityUsersTreeDialogs dialogs(b.session);
    b.modal.Expect(kFingerprintTitle + QStringLiteral("bob"))
        .Run([&](QWidget* sheet) { EXPECT_EQ(FieldText(sheet, kIdKeyNumber), QStringLiteral("2")); })
        .Press(QStringLiteral("OK"));
    dialogs.DoFingerprintDialog(nullptr, bob);
    EXPECT_TRUE(b.modal.finished());
}

} // namespace
} // namespace vc::test
