// A property sheet in wizard mode: pages stacked without tabs, the pages
// answering Next, Back and Finish, Enter as Next, and the buttons and the
// line above them following the resizable sheet's corner.
#include "support/ui/modal_script.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/resize/resize_property_page.h"
#include "ui/components/resize/resize_property_sheet.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::test::wizard_sheet_test {
namespace {

// Drives a resizable sheet in wizard mode through a modal script and checks the page changes, the
// result and the layout. Each scripted page writes its calls into a shared event list and,
// whenever it is activated, tells the sheet which buttons to enable. A fresh two-page wizard is
// built for each test, with one refusal armed on either page, so the first step forward and the
// first Finish are turned down. The script has to be filled before DoModal, which returns once a
// step has closed the sheet.
class ScriptedPage : public CResizePropertyPage
{
public:
    ScriptedPage(std::string name, std::vector<std::string>& events, std::uint32_t buttons)
        : CResizePropertyPage(QString()), name_(std::move(name)), events_(events), buttons_(buttons)
    {
        resize(200, 120);
    }

    bool OnSetActive() override
    {
        events_.push_back(name_ + " active");
        Sheet()->SetWizardButtons(buttons_);
        return true;
    }
    int OnWizardNext() override
    {
        events_.push_back(name_ + " next");
        // A refusal keeps the page current; 0 lets the sheet go on to the next page. With one
        // refusal armed the first call tests 1 > 0 and stays, the second tests 0 > 0 and moves.
        return refusals_left_-- > 0 ? kStayOnPage : 0;
    }
    int OnWizardBack() override
    {
        events_.push_back(name_ + " back");
        return 0;
    }
    bool OnWizardFinish() override
    {
        events_.push_back(name_ + " finish");
        // Finish uses the same counter with the opposite sense: true lets the wizard end.
        return refusals_left_-- <= 0;
    }
    void RefuseOnce() { refusals_left_ = 1; }

protected:
    void OnInitDialog() override
    {
        CResizePropertyPage::OnInitDialog();
        events_.push_back(name_ + " init");
    }

private:
    std::string name_;
    std::vector<std::string>& events_;
    std::uint32_t buttons_;
    int refusals_left_ = 0;
};

struct WizardSheet
{
    WizardSheet()
    {
        first->RefuseOnce();
        second->RefuseOnce();
        sheet.AddPage(first);
        sheet.AddPage(second);
        sheet.SetWizardMode();
    }
    // Members are built in this order: the pages bind a reference to the list, so it has to come
    // before them, and being declared before the sheet it is also destroyed after it.
    std::vector<std::string> events;
    CResizePropertySheet sheet{QStringLiteral("Wizard")};
    ScriptedPage* first = new ScriptedPage("first", events, PropertySheet::kWizNext);
    ScriptedPage* second =
        new ScriptedPage("second", events, PropertySheet::kWizBack | PropertySheet::kWizFinish);
};

TEST(WizardSheet, PagesAnswerTheNavigationAndFinishEndsWithItsResult)
{
    WizardSheet w;
    ModalScript script;
    std::vector<int> pages;
    const auto note_page = [&](QWidget*) { pages.push_back(w.sheet.GetActiveIndex()); };
    script.Expect(QStringLiteral("Wizard"))
        .Run([&](QWidget*) {
            // When the wizard opens, the first page has enabled Next alone, so Back and Finish are
            // disabled.
            EXPECT_FALSE(w.sheet.GetTabControl()->tabBar()->isVisible());
            EXPECT_FALSE(FindControl(&w.sheet, kIdOk)->isVisible());
            EXPECT_FALSE(FindControl(&w.sheet, kIdWizBack)->isEnabled());
            EXPECT_FALSE(FindControl(&w.sheet, kIdWizFinish)->isEnabled());
        })
        .Press(QStringLiteral("Next >"))
        .Run(note_page)
        .Run([&](QWidget*) {
            // The key goes to the sheet itself, not to a button, and has to act as Next.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&w.sheet, &enter);
        })
        .Run(note_page)
        .Press(QStringLiteral("< Back"))
        .Run(note_page)
        .Press(QStringLiteral("Next >"))
        .Press(QStringLiteral("Finish"))
        .Run(note_page)
        .Press(QStringLiteral("Finish"));
    EXPECT_EQ(w.sheet.DoModal(), kIdWizFinish);
    // Next is refused (0), Enter moves on (1), Back returns (0), then Next moves on and the first
    // Finish is refused (1).
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 0, 1}));
    // A page is initialised once: coming back to the first gives "active" without another "init".
    const std::vector<std::string> expected = {
        "first init",  "first active", "first next", "first next",    "second init",   "second active",
        "second back", "first active", "first next", "second active", "second finish", "second finish"};
    EXPECT_EQ(w.events, expected);
}

TEST(WizardSheet, ItsButtonsKeepToTheCornerAndTheLineStretches)
{
    WizardSheet w;
    ModalScript script;
    script.Expect(QStringLiteral("Wizard")).Run([&](QWidget*) {
        QWidget* next = FindControl(&w.sheet, kIdWizNext);
        QWidget* line = FindControl(&w.sheet, kIdWizSeparator);
        const QRect next_before = next->geometry();
        const QRect line_before = line->geometry();
        w.sheet.resize(w.sheet.width() + 40, w.sheet.height() + 30);
        // The controls may follow the resize later, so wait for the move. A failed assertion
        // leaves this step alone, and Cancel below still closes the sheet.
        ASSERT_TRUE(WaitUntil([&] { return next->geometry() != next_before; }));
        EXPECT_EQ(next->geometry(), next_before.translated(40, 30));
        // The left edge stays and the right one moves by 40, while top and bottom both move by 30:
        // the line gets longer but no thicker.
        EXPECT_EQ(line->geometry(), line_before.adjusted(0, 30, 40, 30));
    });
    script.Press(QStringLiteral("Cancel"));
    EXPECT_EQ(w.sheet.DoModal(), kIdCancel);
}

} // namespace
} // namespace vc::test::wizard_sheet_test
