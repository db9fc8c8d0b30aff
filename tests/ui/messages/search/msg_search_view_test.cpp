// The message search form on its own, with a fake pane and the messages
// controller over a fake engine: Reset's defaults and its emptying of the
// search filter, the basic and advanced layouts, and the criteria the
// filled form builds.
#include "../controller/msg_interface_fixture.h"
#include "support/fatal_cases.h"
#include "support/ui/scoped_time_zone.h"
#include "ui/documents/pane/doc_search_view.h"
#include "ui/messages/search/msg_search_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace vc::test::msg_interface_fixture {
namespace {

using vc::messages::CMsgSearchView;
using vc::messages::MessageSearchCriteria;
using vc::messages::MsgSearchForm;
using vc::messages::MsgSearchFormHost;
using vc::shell::SearchDatePicker;

// The pane as the form sees it: switches the layout as asked.
class FakePane : public MsgSearchFormHost
{
public:
    // Keeps a reference to the form, so the form has to outlive the pane.
    explicit FakePane(CMsgSearchView& form) : form_(form) {}
    void ShowSearchForm(int visibility, int layout) override
    {
        // Each request is recorded before it is acted on, so a test sees the two numbers the form
        // passed even when the layout stays as it is. Layout 3 is the one that flips between basic
        // and advanced, so sending it twice brings the first layout back.
        calls.emplace_back(visibility, layout);
        if (layout == 3)
            form_.SetAdvanced(!form_.IsAdvanced());
    }
    std::vector<std::pair<int, int>> calls;

private:
    CMsgSearchView& form_;
};

// A form wired as in the program: the fixture's message controller answers it and the fake pane is
// its host. Tests that need a session or messages call StartWith themselves, and those that ask
// for a layout call SetSizes first.
struct FormFixture : MsgInterfaceFixture
{
    FormFixture()
    {
        // The names are neither in order nor in one case, so a test can tell that the form sorts
        // its name lists, and that it does so without regard to case.
        harness.engine.script.usernames = {"carol", "Bob", "alice", "dave"};
        form.InitControls();
        form.SetController(&msg);
        form.SetHost(&pane_host);
    }

    // T has to be the control's real class. For another class qobject_cast gives null, and the
    // callers use the result without a test.
    template <typename T> T* Control(int id) { return qobject_cast<T*>(form.Control(id)); }
    SearchDatePicker& Picker(int id) { return *qobject_cast<SearchDatePicker*>(form.Control(id)); }
    QStringList Entries(int id)
    {
        QStringList entries;
        auto* combo = Control<QComboBox>(id);
        for (int i = 0; i < combo->count(); ++i)
            entries.append(combo->itemText(i));
        return entries;
    }
    // Every control away from its default.
    void FillEverything()
    {
        // The name boxes take typed text, so this sets what a user would type and picks no entry
        // from the list.
        Control<QComboBox>(1306)->setEditText(QStringLiteral("Bob"));
        Control<QComboBox>(1530)->setEditText(QStringLiteral("carol"));
        // The two dates lie two days apart, which lets the criteria test tell the from date from
        // the to date.
        Picker(1004).SetDate(QDate(2024, 6, 12));
        Picker(1079).SetDate(QDate(2024, 6, 14));
        Control<QLineEdit>(1308)->setText(QStringLiteral("figures \"at noon\""));
        // Unticks the subject and leaves the body box, 1212, as it is, so a filled form searches
        // for its text in the body alone.
        Control<QCheckBox>(1211)->setChecked(false);
        // Takes the choice away from 1157, the radio button for all folders, and leaves received
        // messages only.
        Control<QRadioButton>(1109)->setChecked(true);
        Control<QCheckBox>(1208)->setChecked(true);
        Control<QCheckBox>(1495)->setChecked(true);
    }

    // Declared before pane_host, which holds a reference to it: members are built in this order
    // and destroyed in the reverse one.
    CMsgSearchView form;
    FakePane pane_host{form};
};

TEST(MsgSearchForm, HasItsControlsByIdInTheirOrder)
{
    FormFixture f;
    EXPECT_EQ(CMsgSearchView::ControlIds().size(), 22u);
    // The id in the failure message tells which control is missing, as the loop goes on after a
    // failure.
    for (const int id : CMsgSearchView::ControlIds())
        EXPECT_NE(f.form.Control(id), nullptr) << id;
    // The arrows point outwards before any layout was chosen, so a new form counts as basic.
    EXPECT_EQ(f.Control<QPushButton>(1319)->text(), QStringLiteral("&Advanced >>"));
    EXPECT_GT(f.form.DesignedHeight(), 0);
}

TEST(MsgSearchForm, ResetRestoresTheDefaults)
{
    FormFixture f;
    ASSERT_TRUE(f.StartWith({}));
    // Filling the form first gives the checks below their worth: a control that Reset forgot would
    // still hold its filled value.
    f.FillEverything();
    f.form.ResetForm();
    const QStringList names{"alice", "Bob", "carol", "dave"};
    EXPECT_EQ(f.Entries(1306), names);
    EXPECT_EQ(f.Entries(1530), names);
    EXPECT_TRUE(f.Control<QComboBox>(1306)->currentText().isEmpty());
    EXPECT_TRUE(f.Control<QComboBox>(1530)->currentText().isEmpty());
    EXPECT_FALSE(f.Picker(1004).HasDate());
    EXPECT_FALSE(f.Picker(1079).HasDate());
    // A picker without a date still gives a day, today's, so code has to ask HasDate and can't
    // tell an unset picker from its Date.
    EXPECT_EQ(f.Picker(1004).Date(), QDate::currentDate());
    EXPECT_TRUE(f.Control<QLineEdit>(1308)->text().isEmpty());
    EXPECT_TRUE(f.Control<QCheckBox>(1211)->isChecked());
    EXPECT_TRUE(f.Control<QCheckBox>(1212)->isChecked());
    EXPECT_TRUE(f.Control<QRadioButton>(1157)->isChecked());
    EXPECT_FALSE(f.Control<QRadioButton>(1109)->isChecked());
    EXPECT_FALSE(f.Control<QRadioButton>(1122)->isChecked());
    EXPECT_FALSE(f.Control<QCheckBox>(1208)->isChecked());
    EXPECT_FALSE(f.Control<QCheckBox>(1495)->isChecked());

    // A reset form searches every message of every folder for alice.
    const MessageSearchCriteria c = f.form.BuildCriteria();
    // Empty names, dates and text have to leave their filters off. A filter switched on with an
    // empty value would be a different search from no filter.
    EXPECT_FALSE(c.sender_filter || c.recipient_filter || c.date_filter || c.text_filter);
    EXPECT_TRUE(c.include_sent && c.include_received);
    EXPECT_FALSE(c.include_marked_for_delete || c.case_sensitive);
    EXPECT_EQ(c.current_user, "alice");
}

TEST(MsgSearchForm, ResetWithoutAControllerChangesNothing)
{
    FormFixture f;
    // Undoes the fixture's SetController, so the form has nobody to ask for names or to clear the
    // filter. ResetForm then has to return early and leave the typed values alone.
    f.form.SetController(nullptr);
    f.FillEverything();
    f.form.ResetForm();
    EXPECT_EQ(f.Control<QLineEdit>(1308)->text(), QStringLiteral("figures \"at noon\""));
    EXPECT_TRUE(f.Picker(1004).HasDate());
    EXPECT_TRUE(f.Control<QRadioButton>(1109)->isChecked());
}

TEST(MsgSearchForm, TheResetButtonEmptiesTheSearchFilterAndRefreshesTheList)
{
    FormFixture f;
    ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}, {2, MsgSpec{}}}));
    // Fills the search filter by hand, as if a search had found both messages; no search runs in
    // this test.
    f.tree.AddObjIDtoFilter(CMsgInterface::kSearch, 1);
    f.tree.AddObjIDtoFilter(CMsgInterface::kSearch, 2);
    f.msg.SetFilter(CMsgInterface::kSearch, true);
    // Both rows have to be listed here, or the empty list after the click would prove nothing.
    ASSERT_EQ(f.pane.RowCount(), 2);
    f.FillEverything();
    // Counted just before the click, so that the later comparison shows the click itself added a
    // status message and the text checked isn't an older one.
    const std::size_t statuses = f.harness.frame.status_messages.size();

    // Goes through the button and not through ResetForm, so the connection between the two is
    // tested as well.
    f.Control<QPushButton>(1078)->click();
    EXPECT_EQ(f.tree.GetNumObjIDsInFilter(CMsgInterface::kSearch), 0u);
    EXPECT_EQ(f.pane.RowCount(), 0);
    ASSERT_GT(f.harness.frame.status_messages.size(), statuses);
    EXPECT_EQ(f.harness.frame.status_messages.back(), QStringLiteral("0 messages"));
    EXPECT_TRUE(f.Control<QLineEdit>(1308)->text().isEmpty());
    // The other filters keep their messages.
    EXPECT_EQ(f.tree.GetNumObjIDsInFilter(CMsgInterface::kInbox), 2u);
}

TEST(MsgSearchForm, BuildsTheCriteriaFromAFilledForm)
{
    // Fixes the local zone before any date becomes seconds: one hour ahead of UTC, two in summer.
    // Midnight on 12 June 2024 is then 22:00 UTC on 11 June, which is 1718143200, on whatever
    // machine the test runs.
    const vc::test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    FormFixture f;
    ASSERT_TRUE(f.StartWith({}));
    f.FillEverything();
    const MessageSearchCriteria c = f.form.BuildCriteria();
    EXPECT_TRUE(c.sender_filter);
    EXPECT_EQ(c.sender, "Bob");
    EXPECT_TRUE(c.recipient_filter);
    EXPECT_EQ(c.recipient, "carol");
    EXPECT_TRUE(c.date_filter && c.from_date_given && c.to_date_given);
    EXPECT_EQ(c.from_date, 1718143200) << "2024-06-12 00:00 CEST";
    // The form gives the start of the last day, not its end: two days of 86400 seconds after the
    // from date. Taking in the whole of that day is left to the search.
    EXPECT_EQ(c.to_date, 1718143200 + 2 * 86400) << "2024-06-14 00:00 CEST";
    EXPECT_TRUE(c.text_filter);
    EXPECT_EQ(c.text, "figures \"at noon\"");
    // The places follow the two boxes: 1211 was unticked by FillEverything, while 1212 kept its
    // default tick.
    EXPECT_FALSE(c.in_subject);
    EXPECT_TRUE(c.in_body);
    EXPECT_TRUE(c.include_received);
    EXPECT_FALSE(c.include_sent);
    EXPECT_TRUE(c.include_marked_for_delete && c.case_sensitive);
    EXPECT_EQ(c.current_user, "alice");
}

// Each case changes one thing on a freshly reset form and checks the criteria that follow from it,
// so that no choice depends on another having been made.
TEST(MsgSearchForm, EachFolderChoiceAndDateStandsAlone)
{
    struct Case
    {
        const char* name;
        // Plain function pointers are enough, as the lambdas in the table capture nothing and are
        // handed the form or the criteria they work on.
        void (*set)(FormFixture&);
        bool (*check)(const MessageSearchCriteria&);
    };
    const Case cases[] = {
        {"sent items only", [](FormFixture& f) { f.Control<QRadioButton>(1122)->setChecked(true); },
         [](const MessageSearchCriteria& c) { return c.include_sent && !c.include_received; }},
        {"all folders", [](FormFixture& f) { f.Control<QRadioButton>(1157)->setChecked(true); },
         [](const MessageSearchCriteria& c) { return c.include_sent && c.include_received; }},
        {"only a to date", [](FormFixture& f) { f.Picker(1079).SetDate(QDate(2024, 1, 2)); },
         [](const MessageSearchCriteria& c) {
             // A missing from date stays 0 and is marked by its flag. The expected to date is
             // worked out in the machine's own zone, since this test sets none.
             return c.date_filter && !c.from_date_given && c.to_date_given && c.from_date == 0 &&
                    c.to_date == QDateTime(QDate(2024, 1, 2), QTime(0, 0)).toSecsSinceEpoch();
         }},
        {"a date picked, then its box cleared",
         [](FormFixture& f) {
             // Sets a date before clearing it, so the case shows that the cleared picker no longer
             // counts, though it held a day.
             f.Picker(1004).SetDate(QDate(2024, 1, 2));
             f.Picker(1004).ClearDate();
         },
         [](const MessageSearchCriteria& c) { return !c.date_filter && !c.from_date_given; }},
        {"a text with the subject only",
         [](FormFixture& f) {
             f.Control<QLineEdit>(1308)->setText(QStringLiteral("x"));
             // Reset has ticked both places, so unticking the body leaves the subject alone.
             f.Control<QCheckBox>(1212)->setChecked(false);
         },
         [](const MessageSearchCriteria& c) { return c.text_filter && c.in_subject && !c.in_body; }},
        {"places without a text", [](FormFixture& f) { f.Control<QCheckBox>(1212)->setChecked(true); },
         [](const MessageSearchCriteria& c) { return !c.text_filter && !c.in_subject && !c.in_body; }},
    };
    for (const Case& c : cases) {
        // A new form for each case keeps one case's choices out of the next.
        FormFixture f;
        ASSERT_TRUE(f.StartWith({}));
        f.form.ResetForm();
        c.set(f);
        EXPECT_TRUE(c.check(f.form.BuildCriteria())) << c.name;
    }
}

TEST(MsgSearchForm, AdvancedEnablesItsControlsAndChangesTheHeight)
{
    FormFixture f;
    const auto& ids = CMsgSearchView::ControlIds();
    // Takes positions in ControlIds, not ids. Positions 0 to 7 and 13 to 16 are 12 of the 22
    // controls, which leaves 10 in use in the basic layout. A change in the order of ControlIds
    // has to be followed here.
    const auto advanced_only = [](std::size_t i) { return i <= 7 || (i >= 13 && i <= 16); };
    // A full height of 400 and a basic share of 0.5 give the heights expected below: 400 * 0.5 =
    // 200 for basic and 400 for advanced. The widget's own height of 300 matches neither, so it
    // can't be mistaken for them.
    f.form.SetSizes(400, 0.5);
    f.form.resize(500, 300);
    f.form.show();
    QApplication::processEvents();

    f.form.SetAdvanced(false);
    EXPECT_EQ(f.form.Form()->height(), 200);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(f.form.Control(ids[i])->isEnabled(), !advanced_only(i)) << ids[i];

    // The form doesn't switch by itself: the click asks the host, and the fake pane calls
    // SetAdvanced back. The recorded pair shows that one request was made.
    f.Control<QPushButton>(1319)->click();
    EXPECT_EQ(f.pane_host.calls, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_TRUE(f.form.IsAdvanced());
    EXPECT_EQ(f.Control<QPushButton>(1319)->text(), QStringLiteral("&Advanced <<"));
    EXPECT_EQ(f.form.Form()->height(), 400);
    for (const int id : ids)
        EXPECT_TRUE(f.form.Control(id)->isEnabled()) << id;

    f.Control<QPushButton>(1319)->click();
    EXPECT_FALSE(f.form.IsAdvanced());
    EXPECT_EQ(f.Control<QPushButton>(1319)->text(), QStringLiteral("&Advanced >>"));
    EXPECT_EQ(f.form.Form()->height(), 200);

    // A row with no height keeps the form at 0.
    f.form.resize(500, 0);
    // Lets the events of the resize run before the layout is asked for again.
    QApplication::processEvents();
    f.form.SetAdvanced(true);
    EXPECT_EQ(f.form.Form()->height(), 0);
}

TEST(MsgSearchForm, EnablingInTheBasicLayoutKeepsTheAdvancedFiltersOff)
{
    FormFixture f;
    // The layouts are worked out from these sizes, so they have to be set before a layout is
    // chosen.
    f.form.SetSizes(f.form.DesignedHeight(), MsgSearchForm::kBasicRatio);
    const auto& ids = CMsgSearchView::ControlIds();
    f.form.DisableForm();
    for (const int id : ids)
        EXPECT_FALSE(f.form.Control(id)->isEnabled()) << id;
    // Enabling must follow the layout and not simply undo the disabling, or the advanced filters
    // would come alive in the basic form.
    f.form.EnableForm();
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(f.form.Control(ids[i])->isEnabled(), !(i <= 7 || (i >= 13 && i <= 16))) << ids[i];
    // Disabled, the advanced layout enables nothing.
    f.form.DisableForm();
    // The choice of layout is kept while the form is disabled and shows its effect at the next
    // EnableForm.
    f.form.SetAdvanced(true);
    EXPECT_FALSE(f.form.Control(1306)->isEnabled());
    f.form.EnableForm();
    for (const int id : ids)
        EXPECT_TRUE(f.form.Control(id)->isEnabled()) << id;
}

// Counts the enabled-state changes of the widgets it watches.
class EnablingCounter : public QObject
{
public:
    int changes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends this event to a widget when its enabled state really changes, so setting the
        // state it already has counts nothing.
        if (event->type() == QEvent::EnabledChange)
            ++changes;
        // The base class returns false, so the event still reaches the widget and watching changes
        // nothing.
        return QObject::eventFilter(watched, event);
    }
};

TEST(MsgSearchForm, EnablingAnEnabledFormChangesNoControl)
{
    // The end of every transaction enables the form again: in either layout
    // no control changes state on the way, so none is repainted.
    for (const bool advanced : {false, true}) {
        FormFixture f;
        f.form.SetSizes(f.form.DesignedHeight(), MsgSearchForm::kBasicRatio);
        f.form.SetAdvanced(advanced);
        // Brings the form to its settled state before the counting starts; changes made by this
        // first call don't matter.
        f.form.EnableForm();
        EnablingCounter counter;
        for (const int id : CMsgSearchView::ControlIds())
            f.form.Control(id)->installEventFilter(&counter);
        f.form.EnableForm();
        EXPECT_EQ(counter.changes, 0) << "advanced " << advanced;
    }
}

TEST(MsgSearchForm, TheBasicShareHoldsTheTextCriteriaAndButtons)
{
    FormFixture f;
    // The full designed height makes the basic share the one the program would use, measured on
    // real control positions.
    f.form.SetSizes(f.form.DesignedHeight(), MsgSearchForm::kBasicRatio);
    f.form.resize(600, f.form.DesignedHeight());
    f.form.show();
    f.form.SetAdvanced(true);
    // The controls get their final places once the shown form has handled its events; positions
    // read earlier could be wrong.
    QApplication::processEvents();
    const int basic = f.form.LayoutHeight(false);
    for (const int id : {1309, 1208, 1495, 1002, 1078, 1319}) {
        const QWidget* control = f.form.Control(id);
        // Controls may sit inside other widgets, so their top left corner is first turned into the
        // form's own coordinates.
        const QRect rect(control->mapTo(f.form.Form(), QPoint(0, 0)), control->size());
        EXPECT_LE(rect.bottom(), basic) << id;
    }
    // These two have to start where the basic share ends, with one pixel allowed for rounding.
    for (const int id : {1313, 1310})
        EXPECT_GE(f.form.Control(id)->mapTo(f.form.Form(), QPoint(0, 0)).y(), basic - 1) << id;
}

void MsgSearchSizesNotPositive()
{
    CMsgSearchView form;
    // A share of 0 would leave the basic form without any height, so SetSizes refuses it.
    form.SetSizes(300, 0.0);
}

// Asks for a layout before any sizes are known. The failure comes from GetSizes, where the layout
// looks them up.
void MsgSearchLayoutWithoutSizes()
{
    CMsgSearchView form;
    form.SetAdvanced(true);
}

TEST(MsgSearchFormDeathTest, SizesMustBePositive)
{
    const vc::test::FatalCase cases[] = {
        {"ratio 0", &MsgSearchSizesNotPositive, "CMsgSearchView::SetSizes"},
        {"no sizes yet", &MsgSearchLayoutWithoutSizes, "CMsgSearchView::GetSizes"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test::msg_interface_fixture
