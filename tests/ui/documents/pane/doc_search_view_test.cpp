// The search form: the criteria it builds from its controls, Reset, the
// basic and advanced layouts and enabling.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "doc_pane_fixture.h"
#include "support/fatal_cases.h"
#include "support/ui/scoped_time_zone.h"

#include "ui/components/splitter/flat_splitter.h"
#include "ui/documents/pane/doc_search_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace doc_search_view_test {

using vc::documents::CDocSearchView;
using vc::documents::DocSearchCriteria;
using vc::shell::SearchDatePicker;
using vc::test::DocPaneFixture;

// A pane whose host already knows two users and one status, with shortcuts to reach the form's
// controls by id and to run a search.
struct FormFixture : DocPaneFixture
{
    FormFixture()
    {
        // The lists must be set before FillUserChoiceCombo, because the base constructor has
        // already built the pane over a host with empty lists. "carol" comes before "Bob" on
        // purpose here, which lets a test see that the combo sorts them.
        host.user_names = {QStringLiteral("carol"), QStringLiteral("Bob")};
        host.statuses = {QStringLiteral("Draft")};
        pane.FillUserChoiceCombo();
    }

    CDocSearchView& Form() { return pane.SearchView(); }
    // Gives null when the id belongs to a control of another type, so a wrong T shows up as a null
    // pointer at the caller.
    template <typename T> T* Control(int id) { return qobject_cast<T*>(Form().Control(id)); }
    // Clicks the search button and returns the criteria the host received last. If no search has
    // reached the host, the result is a default-constructed DocSearchCriteria.
    DocSearchCriteria Search()
    {
        Control<QPushButton>(1002)->click();
        return host.searches.empty() ? DocSearchCriteria{} : host.searches.back();
    }
};

TEST(DocSearchForm, HasItsControlsByIdWithTheirDefaults)
{
    FormFixture f;
    // ControlIds is the form's own list, so a control added there is checked here as well.
    for (const int id : CDocSearchView::ControlIds())
        EXPECT_NE(f.Form().Control(id), nullptr) << id;
    auto* user = f.Control<QComboBox>(1035);
    ASSERT_NE(user, nullptr);
    QStringList entries;
    for (int i = 0; i < user->count(); ++i)
        entries.append(user->itemText(i));
    // Four fixed entries come first, at indexes 0 to 3, followed by the host's names in sorted
    // order.
    EXPECT_EQ(entries,
              (QStringList{"(any user)", "(any other user)", "(only me)", "(no user)", "Bob", "carol"}));
    // Index 1 goes with date_is_last_modified being true, as checked below; choosing index 0 makes
    // it false.
    EXPECT_EQ(f.Control<QComboBox>(1069)->currentIndex(), 1);
    EXPECT_EQ(f.Control<QComboBox>(1006)->count(), 1);

    const DocSearchCriteria defaults = f.Search();
    // An untouched form must switch no filter on; the OR fails the test if a single one is set.
    EXPECT_FALSE(defaults.user_filter || defaults.status_filter || defaults.date_filter ||
                 defaults.size_filter || defaults.text_filter);
    EXPECT_TRUE(defaults.date_is_last_modified);
}

// Each case changes a few controls of a new form, clicks search and checks just the criteria
// fields that those controls affect.
TEST(DocSearchForm, BuildsTheCriteriaFromTheControls)
{
    struct Case
    {
        // Printed when the check fails, as the lambdas themselves can't say which case it was.
        const char* what;
        // Plain function pointers, so the lambdas in the table can't capture; what they need comes
        // in through the fixture.
        void (*set)(FormFixture&);
        bool (*check)(const DocSearchCriteria&);
    };
    const Case cases[] = {
        {"user index 2",
         [](FormFixture& f) {
             // Entry 6 of this combo picks the locked-by role in place of the default shared-with
             // role. User entry 2 is "(only me)", which reaches the criteria as "/" and not as its
             // visible text.
             f.Control<QComboBox>(1410)->setCurrentIndex(6);
             f.Control<QComboBox>(1035)->setCurrentIndex(2);
         },
         [](const DocSearchCriteria& c) {
             return c.user_filter && c.role_locked_by && !c.role_shared_with && c.user == "/";
         }},
        {"typed user",
         [](FormFixture& f) { f.Control<QComboBox>(1035)->setEditText(QStringLiteral("carol")); },
         [](const DocSearchCriteria& c) { return c.user_filter && c.role_shared_with && c.user == "carol"; }},
        {"typed name of no entry after choosing one",
         [](FormFixture& f) {
             // setEditText leaves the current index at 0, "(any user)", so the form has to prefer
             // the typed text to the index or "dave" would be lost.
             f.Control<QComboBox>(1035)->setCurrentIndex(0);
             f.Control<QComboBox>(1035)->setEditText(QStringLiteral("dave"));
         },
         [](const DocSearchCriteria& c) { return c.user == "dave"; }},
        {"boxes ticked, no find text",
         [](FormFixture& f) {
             // Ticked boxes alone must not start a text search: without find text, the flags for
             // where to look come back false.
             f.Control<QCheckBox>(1503)->setChecked(true);
             f.Control<QCheckBox>(1213)->setChecked(true);
         },
         [](const DocSearchCriteria& c) {
             return !c.text_filter && !c.in_name && !c.in_content && c.text.isEmpty();
         }},
        {"find text",
         [](FormFixture& f) {
             f.Control<QLineEdit>(1308)->setText(QStringLiteral("budget"));
             f.Control<QCheckBox>(1218)->setChecked(true);
             f.Control<QCheckBox>(1318)->setChecked(false);
         },
         [](const DocSearchCriteria& c) {
             // Three places are true although one box was ticked, so at least two of them are on
             // by default.
             return c.text_filter && c.text == "budget" && c.in_name && !c.in_folder && c.in_description &&
                    c.in_flags && !c.in_content;
         }},
        {"size 12abc at least",
         [](FormFixture& f) { f.Control<QLineEdit>(1429)->setText(QStringLiteral("12abc")); },
         [](const DocSearchCriteria& c) {
             // The leading digits count and the rest is dropped, so "12abc" gives 12. The
             // untouched combo 1412 makes it a lower bound.
             return c.size_filter && c.at_least_given && c.at_least_kb == 12 && !c.at_most_given;
         }},
        {"size abc at most",
         [](FormFixture& f) {
             // Entry 1 turns the size into an upper bound. "abc" reads as 0 and the filter is
             // still on, so it is the presence of text and not a nonzero value that enables it.
             f.Control<QComboBox>(1412)->setCurrentIndex(1);
             f.Control<QLineEdit>(1429)->setText(QStringLiteral("abc"));
         },
         [](const DocSearchCriteria& c) { return c.size_filter && c.at_most_given && c.at_most_kb == 0; }},
        {"size -5", [](FormFixture& f) { f.Control<QLineEdit>(1429)->setText(QStringLiteral(" -5")); },
         [](const DocSearchCriteria& c) { return c.at_least_kb == -5; }},
        {"status", [](FormFixture& f) { f.Control<QComboBox>(1006)->setEditText(QStringLiteral("Draft")); },
         [](const DocSearchCriteria& c) { return c.status_filter && c.status == "Draft"; }},
        {"a listed status too long to show",
         [](FormFixture& f) {
             // A line edit holds at most 32767 characters by default, so the combo's edit text is
             // cut short. The full 40,000 can come only from the chosen list entry.
             f.host.statuses = {QString(40'000, QLatin1Char('s'))};
             // The fixture's constructor has already filled the combo with "Draft", so the new
             // status needs a second fill.
             f.pane.FillUserChoiceCombo();
             f.Control<QComboBox>(1006)->setCurrentIndex(0);
         },
         [](const DocSearchCriteria& c) {
             return c.status_filter && c.status == QString(40'000, QLatin1Char('s'));
         }},
        {"delete and case boxes without text",
         [](FormFixture& f) {
             // These two boxes are passed on even when there is no find text, unlike the boxes for
             // where to look.
             f.Control<QCheckBox>(1208)->setChecked(true);
             f.Control<QCheckBox>(1495)->setChecked(true);
         },
         [](const DocSearchCriteria& c) {
             return !c.text_filter && c.include_marked_for_delete && c.case_sensitive;
         }},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps one case's control settings out of the next.
        FormFixture f;
        c.set(f);
        EXPECT_TRUE(c.check(f.Search())) << c.what;
    }
}

TEST(DocSearchForm, ASingleDayIsLocalMidnightToLocalMidnight)
{
    // Set before the form exists, so that the dates are converted under these rules. They move the
    // clocks on the last Sunday in March, which is 31 March in 2024.
    const vc::test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    FormFixture f;
    const QDate day(2024, 3, 31); // the clocks go forward that night
    // Both pickers get the same day, to show how a range of one day is expressed.
    qobject_cast<SearchDatePicker*>(f.Form().Control(1004))->SetDate(day);
    qobject_cast<SearchDatePicker*>(f.Form().Control(1079))->SetDate(day);
    // Entry 0 switches from the last-modified date to the other date, hence the false flag below.
    f.Control<QComboBox>(1069)->setCurrentIndex(0);
    const DocSearchCriteria c = f.Search();
    EXPECT_TRUE(c.date_filter && c.from_date_given && c.to_date_given && !c.date_is_last_modified);
    // to_date is the start of the last day, not its end, so a range of one day has equal ends.
    EXPECT_EQ(c.from_date, c.to_date);
    // Midnight comes before the change, so the offset is still one hour: 1711843200 for midnight
    // UTC less 3600 is 1711839600. Using the two-hour offset of the later part of that day would
    // give 1711836000.
    EXPECT_EQ(c.from_date, 1711839600) << "2024-03-31 00:00 CET";
}

// Leading blanks are skipped, one sign is accepted and digits are read up to the first other
// character. In "--3" the second minus ends the number before any digit, giving 0. Values beyond
// 32 bits stop at the nearest limit instead of wrapping.
TEST(DocSearchForm, SizeTextIsReadAsAtoiWithSaturation)
{
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
    // before the minus is applied.
    const struct
    {
        const char* text;
        std::int32_t value;
    } cases[] = {{"12abc", 12},
                 {"abc", 0},
                 {"-5", -5},
                 {"  +7", 7},
                 {"", 0},
                 {"--3", 0},
                 {"2147483647", 2147483647},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CDocSearchView::ReadSizeText(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(DocSearchForm, ResetRestoresDefaultsAndEmptiesTheSearchFilter)
{
    // Declared before the form fixture so that it is destroyed after it; the host keeps a raw
    // pointer to its view.
    vc::test::FilterTreeFixture tree;
    FormFixture f;
    f.host.tree = &tree.view;
    // Puts a member in the search filter, so that finding it empty after Reset proves something.
    tree.view.AddObjIDtoFilter(CDocSearchView::kSearchFilter, 7);
    // From here several controls are moved away from their defaults, so that each check after the
    // click can fail if Reset skips its control.
    f.Control<QComboBox>(1035)->setEditText(QStringLiteral("carol"));
    f.Control<QComboBox>(1069)->setCurrentIndex(0);
    f.Control<QLineEdit>(1308)->setText(QStringLiteral("budget"));
    f.Control<QLineEdit>(1429)->setText(QStringLiteral("5"));
    f.Control<QCheckBox>(1317)->setChecked(false);
    f.Control<QCheckBox>(1208)->setChecked(true);
    qobject_cast<SearchDatePicker*>(f.Form().Control(1004))->SetDate(QDate(2024, 1, 1));
    // Added to the host alone. The combo can learn of it only if Reset asks for the names again,
    // giving four fixed entries plus three names.
    f.host.user_names.append(QStringLiteral("dave"));
    // Setting up may already have asked for the status text, so the check below measures the
    // difference.
    const int status_requests = f.host.status_requests;

    f.Control<QPushButton>(1078)->click();

    EXPECT_EQ(f.Control<QComboBox>(1035)->currentText(), QString());
    EXPECT_EQ(f.Control<QComboBox>(1035)->count(), 7) << "the user names are read again";
    EXPECT_EQ(f.Control<QComboBox>(1069)->currentIndex(), 1);
    EXPECT_FALSE(qobject_cast<SearchDatePicker*>(f.Form().Control(1004))->HasDate());
    EXPECT_TRUE(f.Control<QLineEdit>(1308)->text().isEmpty());
    EXPECT_TRUE(f.Control<QLineEdit>(1429)->text().isEmpty());
    // This box is on by default while 1208 is off, so Reset has to restore each box's own default
    // and can't simply untick them.
    EXPECT_TRUE(f.Control<QCheckBox>(1317)->isChecked());
    EXPECT_FALSE(f.Control<QCheckBox>(1208)->isChecked());
    EXPECT_EQ(tree.view.GetNumObjIDsInFilter(CDocSearchView::kSearchFilter), 0u);
    // Compares the whole list: Reset refreshes the rows once and sends no other plain command.
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"rows"});
    EXPECT_EQ(f.host.status_requests, status_requests + 1);
}

TEST(DocSearchForm, BasicAndAdvancedHeights)
{
    DocPaneFixture f;
    CDocSearchView& form = f.pane.SearchView();
    f.pane.show();
    EXPECT_EQ(f.pane.SearchRowHeight(), 0) << "the row starts collapsed";
    // 300 is the advanced height and 0.546 the share used by the basic layout. 300 * 0.546 is
    // 163.8, and the fraction is dropped, giving 163.
    form.SetSizes(300, 0.546);
    EXPECT_EQ(form.LayoutHeight(false), 163);
    EXPECT_EQ(form.LayoutHeight(true), 300);

    // Choosing a layout must not open a collapsed row; the height applies once the panel is shown.
    form.SetAdvanced(false);
    EXPECT_EQ(form.Form()->height(), 0) << "a collapsed row stays 0";
    EXPECT_EQ(f.pane.Splitter().handleWidth(), 0) << "no handle while collapsed";

    f.pane.ShowSearchPanel();
    EXPECT_EQ(f.pane.SearchRowHeight(), 163);
    EXPECT_EQ(form.Form()->height(), 163);
    EXPECT_GT(f.pane.Splitter().handleWidth(), 0);

    // The button switches the layout and resizes the open row at once, with no second
    // ShowSearchPanel.
    qobject_cast<QPushButton*>(form.Control(1319))->click();
    EXPECT_TRUE(form.IsAdvanced());
    EXPECT_EQ(f.pane.SearchRowHeight(), 300);
    EXPECT_EQ(form.Form()->height(), 300);
    EXPECT_EQ(qobject_cast<QPushButton*>(form.Control(1319))->text(), QStringLiteral("&Advanced <<"));
    // SearchPanelHeight follows the current layout, so it now gives the advanced height.
    EXPECT_EQ(f.pane.SearchPanelHeight(), 300);

    f.pane.HideSearchPanel();
    EXPECT_EQ(f.pane.SearchRowHeight(), 0);
}

TEST(DocSearchForm, ARowOpenedWhileThePaneIsHiddenShowsTheFormWhenShown)
{
    DocPaneFixture f;
    f.pane.ShowSearchPanel(); // the pane is hidden until the area is chosen
    f.pane.show();
    // Lets pending layout events run, since heights set on a hidden pane take effect after it is
    // shown.
    QApplication::processEvents();
    EXPECT_EQ(f.pane.SearchRowHeight(), f.pane.SearchPanelHeight());
    EXPECT_EQ(f.pane.SearchView().Form()->height(), f.pane.SearchPanelHeight());
    // The same in reverse: a row closed while the pane is hidden must not come back with its old
    // height.
    f.pane.hide();
    f.pane.HideSearchPanel();
    f.pane.show();
    QApplication::processEvents();
    EXPECT_EQ(f.pane.SearchView().Form()->height(), 0);
}

TEST(DocSearchForm, TheBasicShareHoldsTheTextCriteriaAndButtons)
{
    DocPaneFixture f;
    f.pane.show();
    f.pane.ShowSearchPanel();
    const CDocSearchView& form = f.pane.SearchView();
    const int basic = form.LayoutHeight(false);
    // The search, Reset and layout buttons are among these ids; cutting one off would leave the
    // basic layout without it.
    for (const int id : {1309, 1002, 1078, 1319}) {
        const QWidget* control = form.Control(id);
        // Position is taken relative to the form, since a control may sit inside a nested widget.
        const QRect rect(control->mapTo(form.Form(), QPoint(0, 0)), control->size());
        EXPECT_LE(rect.bottom(), basic) << id;
    }
    // The next control belongs to the advanced part and starts at the edge of the basic share,
    // with one pixel of tolerance.
    EXPECT_GE(form.Control(1313)->mapTo(form.Form(), QPoint(0, 0)).y(), basic - 1);
}

TEST(DocSearchForm, EnablingInTheBasicLayoutKeepsTheAdvancedFiltersOff)
{
    DocPaneFixture f;
    CDocSearchView& form = f.pane.SearchView();
    const auto& ids = CDocSearchView::ControlIds();
    form.DisableControls();
    for (const int id : ids)
        EXPECT_FALSE(form.Control(id)->isEnabled()) << id;
    form.EnableControls();
    // Relies on the order of ControlIds: the first 13 ids are the advanced filters, which stay off
    // in the basic layout. Adding or moving an id there shifts this boundary.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(form.Control(ids[i])->isEnabled(), i >= 13) << ids[i];
    // Switching the layout enables the remaining filters by itself; EnableControls is not called
    // again.
    form.SetAdvanced(true);
    for (const int id : ids)
        EXPECT_TRUE(form.Control(id)->isEnabled()) << id;
}

// Uses a form without a pane, so the sizes come from this call alone. The height of 0 must end the
// process.
void SizesNotPositive()
{
    CDocSearchView form;
    form.SetSizes(0, 0.546);
}

// SetAdvanced needs the sizes, so SetSizes has to come first; the check that stops this is in
// GetSizes.
void LayoutWithoutSizes()
{
    CDocSearchView form;
    form.SetAdvanced(false);
}

// Each case passes a function to run and the method name expected in the fatal message. The
// DeathTest suffix makes GoogleTest run this suite ahead of the ordinary ones.
TEST(DocSearchFormDeathTest, SizesMustBePositive)
{
    const vc::test::FatalCase cases[] = {
        {"height 0", &SizesNotPositive, "CDocSearchView::SetSizes"},
        {"no sizes yet", &LayoutWithoutSizes, "CDocSearchView::GetSizes"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace doc_search_view_test
