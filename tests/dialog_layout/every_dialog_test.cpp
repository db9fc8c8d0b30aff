// Every dialog, wizard page and property page the program can show, at the
// application's default font and at fonts a quarter, a half and three
// quarters larger: each shows its labels, check boxes, radio buttons, push
// buttons, value fields, group box titles, drop-down items, tabs and column
// headers whole, and fits a 1280 x 800 screen without scrolling. And every
// dialog class of the program's source is opened here, or named with the
// reason it is not.
#include "dialog_layout/dialog_catalogue.h"
#include "dialog_layout/dialog_classes_in_source.h"
#include "dialog_layout/dialog_inspector.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <gtest/gtest.h>

#include <set>

namespace vc::test {
namespace {

// The screen the test program runs on (tests/data/screens/).
constexpr QSize kScreen(1280, 800);
// The program's window, over which the dialogs open.
constexpr QSize kMainWindowSize(1000, 600);

class ScopedFontScale
{
public:
    explicit ScopedFontScale(double scale) : saved_(QApplication::font())
    {
        QFont font = saved_;
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        else
            font.setPixelSize(qRound(font.pixelSize() * scale));
        QApplication::setFont(font);
    }
    ~ScopedFontScale() { QApplication::setFont(saved_); }
    ScopedFontScale(const ScopedFontScale&) = delete;
    ScopedFontScale& operator=(const ScopedFontScale&) = delete;

private:
    QFont saved_;
};

void ExpectEveryTextShownWhole(double font_scale)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), kScreen)
        << "the test runs on the offscreen screen of tests/data/screens/offscreen_1280x800.json";
    const ScopedFontScale font(font_scale);
    for (const DialogEntry& entry : EveryDialogEntry()) {
        SCOPED_TRACE(entry.name);
        DialogInspector inspector(kScreen, entry);
        QWidget main_window;
        main_window.setWindowTitle(QStringLiteral("Vellumcrest"));
        main_window.setGeometry(QRect(QPoint(140, 100), kMainWindowSize));
        main_window.show();
        entry.open(main_window);
        for (const std::string& name : entry.classes)
            EXPECT_EQ(inspector.seen().count(name), 1U) << entry.name << " did not show " << name;
        EXPECT_TRUE(inspector.problems().isEmpty())
            << inspector.problems().join(QLatin1Char('\n')).toStdString();
    }
}

TEST(EveryDialog, ShowsItsTextsWholeAtTheDefaultFont)
{
    ExpectEveryTextShownWhole(1.0);
}

TEST(EveryDialog, ShowsItsTextsWholeAtAFontAQuarterLarger)
{
    ExpectEveryTextShownWhole(1.25);
}

// A desktop set to a large font: half again as large.
TEST(EveryDialog, ShowsItsTextsWholeAtAFontHalfAgainAsLarge)
{
    ExpectEveryTextShownWhole(1.5);
}

// The largest font the desktop's settings offer short of magnifying.
TEST(EveryDialog, ShowsItsTextsWholeAtAFontThreeQuartersLarger)
{
    ExpectEveryTextShownWhole(1.75);
}

TEST(EveryDialog, EachDialogClassOfTheProgramIsOpenedOrSaysWhyNot)
{
    const QString source = qEnvironmentVariable("VC_SOURCE_DIR");
    if (source.isEmpty())
        GTEST_SKIP() << "VC_SOURCE_DIR names the source tree (CTest sets it)";
    const std::set<std::string> in_source = DialogClassesInSource(source + QStringLiteral("/src"));
    ASSERT_FALSE(in_source.empty());
    std::set<std::string> accounted;
    for (const DialogEntry& entry : EveryDialogEntry())
        accounted.insert(entry.classes.begin(), entry.classes.end());
    for (const DialogNotOpened& skipped : DialogsNotOpened()) {
        EXPECT_FALSE(skipped.why.empty()) << skipped.class_name;
        accounted.insert(skipped.class_name);
    }
    for (const std::string& name : in_source)
        EXPECT_EQ(accounted.count(name), 1U)
            << name << " is neither opened by an entry nor listed as not opened";
    for (const std::string& name : accounted)
        EXPECT_EQ(in_source.count(name), 1U)
            << name << " is no dialog class of the source (renamed or gone?)";
}

} // namespace
} // namespace vc::test
