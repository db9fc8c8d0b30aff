// A tabbed property sheet tells its pages of their life: prepared and
// activated when they become current, asked before they are left (a refusal
// turns the tab widget back), and handed OK when they were prepared.
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_page.h"
#include "ui/components/dialogs/property_sheet.h"

#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::test::tabbed_sheet_life_test {
namespace {

// Runs a modal property sheet of three recording pages and checks the order in which the sheet
// calls them. The pages write every call into one shared event list, so the list shows the order
// between pages as well as within one. The script's steps are set up before DoModal and work on
// the open sheet: they change the tab, press OK and arm a page's single refusal just before the
// step that meets it.
class RecordingPage : public PropertyPage
{
public:
    RecordingPage(std::string name, std::vector<std::string>& events)
        : PropertyPage(QString::fromStdString(name)), name_(std::move(name)), events_(events)
    {
        resize(200, 120);
    }

    bool OnSetActive() override
    {
        events_.push_back(name_ + " active");
        return true;
    }
    bool OnKillActive() override
    {
        events_.push_back(name_ + " kill");
        // The count falls on every call. After RefuseOnce the first call compares 1 with 0 and
        // refuses, the next compares 0 and agrees, and later calls stay below zero and agree too.
        return refusals_left_-- <= 0;
    }
    void OnOK() override { events_.push_back(name_ + " ok"); }
    void RefuseOnce() { refusals_left_ = 1; }

protected:
    void OnInitDialog() override { events_.push_back(name_ + " init"); }

private:
    std::string name_;
    // The list belongs to the test, which declares it before the sheet so that it outlives the
    // sheet.
    std::vector<std::string>& events_;
    int refusals_left_ = 0;
};

TEST(TabbedSheetLife, PagesAreActivatedAskedBeforeLeavingAndHandedOk)
{
    std::vector<std::string> events;
    PropertySheet sheet(QStringLiteral("Sheet"));
    auto* first = new RecordingPage("first", events);
    auto* second = new RecordingPage("second", events);
    sheet.AddPage(first);
    sheet.AddPage(second);
    sheet.AddPage(new RecordingPage("never shown", events));
    std::vector<int> indexes;
    ModalScript script;
    script.Expect(QStringLiteral("Sheet"))
        .Run([&](QWidget*) {
            first->RefuseOnce();
            sheet.GetTabControl()->setCurrentIndex(1); // refused: back on the first
            indexes.push_back(sheet.GetActiveIndex());
            sheet.GetTabControl()->setCurrentIndex(1);
            indexes.push_back(sheet.GetActiveIndex());
            second->RefuseOnce();
        })
        .Press(QStringLiteral("OK")) // refused: the sheet stays
        .Press(QStringLiteral("OK"));
    EXPECT_EQ(sheet.DoModal(), kIdOk);
    // The refused change leaves index 0, the repeated one gives 1.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1}));
    // Each page is asked twice, once refusing and once agreeing: the first by the two tab changes,
    // the second by the two OK presses. The third page was not made current, so it gets neither
    // init nor OK.
    const std::vector<std::string> expected = {"first init",  "first active",  "first kill",  "first kill",
                                               "second init", "second active", "second kill", "second kill",
                                               "first ok",    "second ok"};
    EXPECT_EQ(events, expected);
}

} // namespace
} // namespace vc::test::tabbed_sheet_life_test
