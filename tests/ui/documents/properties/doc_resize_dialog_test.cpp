// The property dialogs' base: only real edits mark a dialog, the title and
// OK follow the flag, Cancel asks only about changes, and the black band
// runs behind the banner.
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/properties/doc_resize_dialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace vc::test::doc_resize_dialog_test {
namespace {

// Exercises the shared base of the property dialogs through a small probe dialog that holds one
// control of each kind the base watches. The probe fills its controls under the updating flag,
// after which a script edits them and checks the modified flag, the " *" in the title and the OK
// button, which have to move together. Cancel puts its question to a scripted prompter, so a test
// can count the questions and choose the answers. Script and prompter are set up before DoModal,
// which blocks until the dialog closes.
const QString kTitle = QStringLiteral("Vellumcrest - Test Properties");

// A page with one control of each kind that reports changes.
class ProbeDialog : public CDocResizeDialog
{
public:
    // The controls get the dialog as their parent, so Qt deletes them with it and the plain
    // pointers below own nothing. The prompter is kept by address and must outlive the dialog.
    explicit ProbeDialog(Prompter& prompter) : CDocResizeDialog(nullptr, &prompter)
    {
        // This is the bare title; the base is expected to add " *" to it and take it away again.
        setWindowTitle(kTitle);
        resize(520, 300);
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("name"));
        name->setGeometry(10, 70, 200, 22);
        status = new QComboBox(this);
        // Editable, so that a status can be both chosen from the list and typed, two edits that
        // reach the base by different signals.
        status->setEditable(true);
        status->setGeometry(10, 100, 200, 22);
        status->addItems({QStringLiteral("Draft"), QStringLiteral("Final")});
        when = new QDateTimeEdit(this);
        when->setGeometry(10, 130, 200, 22);
        description = new QPlainTextEdit(this);
        description->setGeometry(10, 160, 200, 60);
        AddButton(kIdOk, QStringLiteral("OK"), QRect(300, 70, 80, 24));
        AddButton(kIdCancel, QStringLiteral("Cancel"), QRect(300, 100, 80, 24));
        AddButton(kIdDocDialogHelp, QStringLiteral("Help"), QRect(300, 130, 80, 24));
    }

    QLineEdit* name;
    QComboBox* status;
    QDateTimeEdit* when;
    QPlainTextEdit* description;

protected:
    void OnInitDialog() override
    {
        // The base goes first, so the filling below happens with its set-up done, as on a real
        // page.
        CDocResizeDialog::OnInitDialog();
        // Filling, as a page does at its start, with the flag up.
        SetUpdating(true);
        name->setText(QStringLiteral("report.doc"));
        status->setCurrentIndex(1);
        description->setPlainText(QStringLiteral("filled"));
        // Without the flag around them, these calls would count as edits: Qt reports a text
        // changed by code just as it does one typed, and the dialog would open already modified.
        SetUpdating(false);
    }
    // Ends at once without checking any field, so the tests see the base's own handling of OK.
    void OnOK() override { EndWithOk(); }
};

// An unchecked cast, valid because the scripts here are run on ProbeDialog windows.
ProbeDialog& Probe(QWidget* modal)
{
    return *static_cast<ProbeDialog*>(modal);
}

bool OkEnabled(const QWidget* modal)
{
    return FindControl(modal, kIdOk)->isEnabled();
}

TEST(DocResizeDialog, OpeningChangesNothingAndCancelAsksNothing)
{
    ScriptedPrompter prompter;
    ModalScript script;
    script.Expect(kTitle)
        .Run([](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), kTitle);
            // OK stays disabled until something changes, so there is nothing to confirm on a fresh
            // dialog.
            EXPECT_FALSE(OkEnabled(modal));
            EXPECT_FALSE(Probe(modal).IsModified());
            // Shows that the filling did run; without it, an unmodified dialog would prove little.
            EXPECT_EQ(Probe(modal).name->text(), QStringLiteral("report.doc"));
        })
        .Press(QStringLiteral("Cancel"));
    ProbeDialog dialog(prompter);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(prompter.asked().empty());
    // Confirms that the checks inside the script were reached and not skipped.
    EXPECT_TRUE(script.finished());
}

TEST(DocResizeDialog, EveryKindOfEditMarksTheDialog)
{
    const struct
    {
        const char* what;
        // Choosing a status is imitated by sending activated alone. The index stays at 1, so it is
        // that signal, not a change of text, that has to mark the dialog.
        std::function<void(ProbeDialog&)> edit;
    } cases[] = {
        {"typing in an edit", [](ProbeDialog& d) { QTest::keyClicks(d.name, QStringLiteral("x")); }},
        {"choosing a status", [](ProbeDialog& d) { d.status->activated(0); }},
        {"typing a status", [](ProbeDialog& d) { d.status->setEditText(QStringLiteral("Review")); }},
        {"changing a date", [](ProbeDialog& d) { d.when->setDate(d.when->date().addDays(1)); }},
        {"typing a description",
         [](ProbeDialog& d) { QTest::keyClicks(d.description, QStringLiteral("y")); }},
    };
    // Each edit gets a dialog of its own, as a flag left up by the one before would hide an edit
    // that marks nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter prompter;
        ModalScript script;
        script.Expect(kTitle)
            .Run([&c](QWidget* modal) {
                c.edit(Probe(modal));
                EXPECT_TRUE(Probe(modal).IsModified());
                EXPECT_EQ(modal->windowTitle(), kTitle + QStringLiteral(" *"));
                EXPECT_TRUE(OkEnabled(modal));
                // Another edit keeps one marker.
                QTest::keyClicks(Probe(modal).name, QStringLiteral("z"));
                // The title must not gain a second " *" when the dialog is already modified.
                EXPECT_EQ(modal->windowTitle(), kTitle + QStringLiteral(" *"));
            })
            .Press(QStringLiteral("OK"));
        ProbeDialog dialog(prompter);
        EXPECT_EQ(dialog.DoModal(), kIdOk);
        EXPECT_TRUE(script.finished());
    }
}

TEST(DocResizeDialog, UpdatingAndClearingFollowTheFlag)
{
    ScriptedPrompter prompter;
    ModalScript script;
    script.Expect(kTitle)
        .Run([](QWidget* modal) {
            ProbeDialog& dialog = Probe(modal);
            dialog.SetUpdating(true);
            dialog.name->setText(QStringLiteral("refilled"));
            // While the updating flag is up, even a direct SetModified(true) is ignored, not just
            // the signals of the controls.
            dialog.SetModified(true);
            dialog.SetUpdating(false);
            // Lowering the updating flag must not bring back the changes ignored before it.
            EXPECT_FALSE(dialog.IsModified());
            dialog.MarkModified();
            // Clearing takes back the marker and disables OK, although the name field still reads
            // "refilled": the flag counts, not a comparison with the first values.
            dialog.SetModified(false);
            EXPECT_EQ(modal->windowTitle(), kTitle);
            EXPECT_FALSE(OkEnabled(modal));
        })
        .Press(QStringLiteral("Cancel"));
    ProbeDialog dialog(prompter);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(prompter.asked().empty());
}

TEST(DocResizeDialog, CancelWithChangesAsksAndNoKeepsItOpen)
{
    ScriptedPrompter prompter;
    // The first Cancel, clicked inside the step, gets No; the second, pressed by the script, gets
    // Yes and closes the dialog.
    prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    ModalScript script;
    script.Expect(kTitle)
        .Run([](QWidget* modal) {
            QTest::keyClicks(Probe(modal).name, QStringLiteral("x"));
            static_cast<QPushButton*>(FindControl(modal, kIdCancel))->click();
            // After No the dialog is still open and still modified, which is why the second Cancel
            // asks again.
            EXPECT_TRUE(modal->isVisible());
        })
        .Press(QStringLiteral("Cancel"));
    ProbeDialog dialog(prompter);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    ASSERT_EQ(prompter.asked().size(), 2U);
    EXPECT_EQ(prompter.asked()[0].text, QStringLiteral("Are you sure you want to discard your changes?"));
    EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::Question);
    EXPECT_EQ(prompter.asked()[0].buttons, PromptButtons::YesNo);
}

TEST(DocResizeDialog, TheBandRunsBlackBehindTheCentredBanner)
{
    ScriptedPrompter prompter;
    ModalScript script;
    script.Expect(kTitle)
        .Run([](QWidget* modal) {
            ProbeDialog& dialog = Probe(modal);
            const QLabel* banner = dialog.Banner();
            EXPECT_EQ(banner->size(), QSize(458, 58));
            // With the width of 520 set by the probe, the banner starts at (520 - 458) / 2 = 31.
            EXPECT_EQ(banner->x(), (dialog.width() - 458) / 2);
            // Rendered from the widget itself, so what covers the window on the screen has no part
            // in it.
            const QImage picture = dialog.grab().toImage();
            const int middle = banner->y() + banner->height() / 2;
            // One pixel in from each edge, at half the banner's height, lies outside the banner,
            // so the colour there is the band's.
            EXPECT_EQ(picture.pixelColor(1, middle), QColor(Qt::black));
            EXPECT_EQ(picture.pixelColor(picture.width() - 2, middle), QColor(Qt::black));
            dialog.resize(dialog.width() + 100, dialog.height());
            // At 620 wide the banner has to move from 31 to 81, so it must be placed again on each
            // resize and not just at the start.
            EXPECT_EQ(banner->x(), (dialog.width() - 458) / 2);
        })
        .Press(QStringLiteral("Cancel"));
    ProbeDialog dialog(prompter);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
}

} // namespace
} // namespace vc::test::doc_resize_dialog_test
