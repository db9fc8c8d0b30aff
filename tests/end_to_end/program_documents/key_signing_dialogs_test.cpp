// The key signing dialogs in the program as a person meets them: Key Signing
// from its menu, widened, with its buttons at the right edge and no wait
// cursor over the Sign Key question; and Untrusted Users over the import
// wizard when alice shares with bob before signing his key, with its whole
// explanation and its buttons at the right edge once widened.
#include "end_to_end/program_documents/program_documents_fixture.h"

#include "ui/security/key_signing/key_signing_on_demand_dialog.h"

#include <QLabel>

#include <algorithm>

namespace vc::app::program_documents_test {
namespace {

constexpr int kWider = 240;

// The space between the control's right edge and the dialog's.
int KeySigningRightGap(const QWidget& dialog, const QWidget& control)
{
    return dialog.width() - (control.geometry().left() + control.geometry().width());
}

// Widens the open dialog and checks that its buttons kept their distance to
// the right edge, the tree took the width and stays left of them, and the
// explanation shows whole.
void WidenKeySigningAndCheck(QWidget& dialog, const CUsersTreeCtrl& tree, const QLabel& prompt)
{
    const QList<QAbstractButton*> buttons =
        dialog.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    std::vector<int> gaps;
    std::vector<QAbstractButton*> pushed;
    for (QAbstractButton* button : buttons) {
        if (button->inherits("QPushButton")) {
            pushed.push_back(button);
            gaps.push_back(KeySigningRightGap(dialog, *button));
        }
    }
    ASSERT_FALSE(pushed.empty());
    const int tree_width = tree.width();
    const QSize target = dialog.size() + QSize(kWider, 0);
    dialog.resize(target);
    ASSERT_TRUE(test::WaitUntil([&] { return dialog.size() == target; }));
    int buttons_left = dialog.width();
    for (std::size_t i = 0; i < pushed.size(); ++i) {
        EXPECT_EQ(KeySigningRightGap(dialog, *pushed[i]), gaps[i]) << pushed[i]->text().toStdString();
        buttons_left = std::min(buttons_left, pushed[i]->geometry().left());
    }
    EXPECT_EQ(tree.width(), tree_width + kWider) << "the tree takes the width";
    EXPECT_LT(tree.geometry().right(), buttons_left) << "the tree stays left of the buttons";
    const QRect text = prompt.geometry();
    EXPECT_TRUE(dialog.rect().contains(text));
    EXPECT_GE(text.height(), prompt.heightForWidth(text.width())) << "every line of the explanation shows";
    EXPECT_LE(text.bottom(), tree.geometry().top());
}

TEST_F(ProgramDocuments, KeySigningWidensWithItsButtonsAndAsksWithoutTheWaitCursor)
{
    Person alice("alice");
    Person bob("bob");
    LogInBoth(alice, bob);
    ASSERT_FALSE(HasFatalFailure());

    bool asked_under_cursor = true;
    bool question_seen = false;
    test::ModalScript script;
    script.Expect(QStringLiteral("Vellumcrest - Key Signing"))
        .Run([&](QWidget* window) {
            auto& dialog = static_cast<security::CKeySigningDialog&>(*window);
            WidenKeySigningAndCheck(dialog, dialog.Tree(), dialog.Prompt());
            PictureOf(dialog, QStringLiteral("key-signing-widened"));
            HTREEITEM item = dialog.Tree().FindUserItem("bob");
            ASSERT_NE(item, nullptr);
            dialog.Tree().SetCurrentItem(item);
            static_cast<QAbstractButton*>(FindControl(&dialog, security::kIdSignKey))->click();
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the signing ended its wait cursor";
        })
        .Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest - Sign Key"))
        .Run([&](QWidget*) {
            question_seen = true;
            asked_under_cursor = QApplication::overrideCursor() != nullptr;
        })
        .Press(QStringLiteral("Yes"));
    ASSERT_TRUE(alice.Run(test::kKeySigningCommand));
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(question_seen);
    EXPECT_FALSE(asked_under_cursor) << "the wait cursor is off while Sign Key asks";
    EXPECT_TRUE(test::WaitUntil([&] { return alice.LogLines().contains("Key signatures update complete"); },
                                kProgramWait));
    EXPECT_TRUE(alice.WaitSettled());
}

TEST_F(ProgramDocuments, UntrustedUsersOpensWholeAndWidensWithItsButtons)
{
    const QString alice_file = WriteAliceFile(GeneratedText(4096, 5));
    Person alice("alice");
    Person bob("bob");
    LogInBoth(alice, bob);
    ASSERT_FALSE(HasFatalFailure());

    // Bob shared as an author before alice signed his key: Finish raises the
    // key trust warning and then Untrusted Users, where alice ignores the risk.
    test::PopupMenuChoice author(QStringLiteral("Author"));
    bool shown = false;
    test::ModalScript script;
    ScriptImportSharedWithBob(script, alice_file);
    script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest - Untrusted Users"))
        .Run([&](QWidget* window) {
            auto& dialog = static_cast<security::CKeySigningOnDemandDialog&>(*window);
            shown = true;
            PictureOf(dialog, QStringLiteral("untrusted-users"));
            WidenKeySigningAndCheck(dialog, dialog.Tree(), dialog.Prompt());
            PictureOf(dialog, QStringLiteral("untrusted-users-widened"));
        })
        .Press(QStringLiteral("Ignore"));
    script.Expect(QStringLiteral("Vellumcrest")).Press(QStringLiteral("Yes"));
    ASSERT_TRUE(alice.Run(kImportCommand));
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(author.chosen());
    EXPECT_TRUE(shown);
    const std::int64_t id = alice.FindDocument(kDocumentName);
    EXPECT_NE(id, 0);
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return id != 0 && alice.CompleteVersion(id) != 0 && test::UploadsSettled(alice.wiring(), true);
        },
        kProgramWait));
    EXPECT_TRUE(alice.WaitSettled());
}

} // namespace
} // namespace vc::app::program_documents_test
