// Dialogs on the sharing road open over the window that owns them and whole.
// Alice shares a new document with bob before either signed the other's key:
// the key trust warning, raised while the untrusted users dialog prepares
// itself, opens centred over the import wizard rather than in the screen's
// corner; the untrusted users dialog and its question follow it.
#include "end_to_end/program_documents/program_documents_fixture.h"

#include "ui/components/dialogs/dialog_placement.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/warnings/warning_dialog_base.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <cstdlib>

namespace vc::app::program_documents_test {
namespace {

const QString kKeyTrustWarningTitle = QStringLiteral("Vellumcrest - Key Trust Warning");
const QString kUntrustedUsersTitle = QStringLiteral("Vellumcrest - Untrusted Users");

// Where a modal window stood when it was answered, and over which window.
struct Placement
{
    bool seen = false;
    QRect frame;
    QRect owner_frame;
    QString owner_title;
    QRect screen_area;
    bool smaller_than_layout = false;
};

void Look(QWidget* window, Placement& placement)
{
    placement.seen = true;
    placement.frame = window->frameGeometry();
    const QWidget* owner = OwnerWindowOf(*window);
    if (owner != nullptr) {
        placement.owner_frame = owner->frameGeometry();
        placement.owner_title = owner->windowTitle();
    }
    placement.screen_area = window->screen()->availableGeometry();
    // Wrapped text may take any width the layout allows, and then its height.
    const int needed_height =
        window->hasHeightForWidth() ? window->heightForWidth(window->width()) : window->sizeHint().height();
    placement.smaller_than_layout =
        window->width() < window->minimumSizeHint().width() || window->height() < needed_height;
}

void ExpectCentredOver(const Placement& placement, const QString& owner_title)
{
    ASSERT_TRUE(placement.seen);
    EXPECT_EQ(placement.owner_title.toStdString(), owner_title.toStdString());
    EXPECT_LE(std::abs(placement.frame.center().x() - placement.owner_frame.center().x()), 1)
        << "left " << placement.frame.x() << ", owner's left " << placement.owner_frame.x();
    EXPECT_LE(std::abs(placement.frame.center().y() - placement.owner_frame.center().y()), 1)
        << "top " << placement.frame.y() << ", owner's top " << placement.owner_frame.y();
    EXPECT_TRUE(placement.screen_area.contains(placement.frame));
    EXPECT_FALSE(placement.smaller_than_layout);
}

class DialogPlacement : public ProgramDocuments
{
protected:
    // The windows as a person sees them, later ones over earlier ones, in
    // one picture the size of the screen's available area.
    static void PictureOfScreen(const QList<QWidget*>& windows, const QString& name)
    {
        const QRect area = windows.front()->screen()->availableGeometry();
        QPixmap screen(area.size());
        screen.fill(Qt::darkGray);
        QPainter painter(&screen);
        for (QWidget* window : windows)
            painter.drawPixmap(window->frameGeometry().topLeft() - area.topLeft(), window->grab());
        painter.end();
        const QString path = PictureFolder() + QStringLiteral("/program-documents-%1.png").arg(name);
        EXPECT_TRUE(screen.save(path)) << path.toStdString();
    }
};

TEST_F(DialogPlacement, TheKeyTrustWarningOpensCentredOverTheImportWizardAndWhole)
{
    const QString alice_file = WriteAliceFile(GeneratedText(64 * 1024, 5));

    Person alice("alice");
    Person bob("bob");
    {
        SCOPED_TRACE("1: first logins, no key signed");
        LogInBoth(alice, bob);
        ASSERT_FALSE(HasFatalFailure());
    }

    SCOPED_TRACE("2: alice imports her file and shares it with bob");
    Placement warning;
    Placement untrusted;
    Placement question;
    QPointer<QWidget> wizard;
    test::PopupMenuChoice author(QStringLiteral("Author"));
    test::ModalScript script;
    ScriptImportSharedWithBob(script, alice_file, &wizard);
    script.Expect(kKeyTrustWarningTitle)
        .Run([&](QWidget* window) {
            Look(window, warning);
            auto* dialog = qobject_cast<WarningDialogBase*>(window);
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->TextControl().toPlainText().isEmpty());
            EXPECT_GE(dialog->TextControl().height(), dialog->TextControl().minimumSizeHint().height());
            ASSERT_FALSE(wizard.isNull());
            PictureOfScreen({&alice.window(), wizard.data(), window}, QStringLiteral("key-trust-warning"));
        })
        .Press(QStringLiteral("OK"));
    script.Expect(kUntrustedUsersTitle)
        .Run([&](QWidget* window) { Look(window, untrusted); })
        .Press(QStringLiteral("Ignore"));
    script.Expect().Run([&](QWidget* window) { Look(window, question); }).Press(QStringLiteral("Yes"));
    ASSERT_TRUE(alice.Run(kImportCommand));
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(author.chosen());

    {
        SCOPED_TRACE("the key trust warning, raised before its own parent showed");
        ExpectCentredOver(warning, kImportWizardTitle);
    }
    {
        SCOPED_TRACE("the untrusted users dialog");
        ExpectCentredOver(untrusted, kImportWizardTitle);
    }
    {
        SCOPED_TRACE("its question");
        ExpectCentredOver(question, kUntrustedUsersTitle);
    }

    const std::int64_t id = alice.FindDocument(kDocumentName);
    ASSERT_NE(id, 0) << alice.LogLines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(test::WaitUntil([&] { return alice.CompleteVersion(id) != 0; }, kProgramWait))
        << "shared with bob as the person chose";
}

} // namespace
} // namespace vc::app::program_documents_test
