// The kept-picture scroll bar: in every state it draws exactly what a plain
// scroll bar draws, whether it draws the picture itself or copies one another
// bar kept, and at any scale; a state seen before is not drawn again.
#include "support/ui/grab.h"
#include "ui/components/scrolling/kept_picture_scroll_bar.h"

#include <QCoreApplication>
#include <QHoverEvent>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kept_picture_scroll_bar_test {

// The tests put a plain QScrollBar and one or more CKeptPictureScrollBar objects into the same
// BarState with Apply, grab them with Drawn and compare the images pixel by pixel, the plain bar
// being the reference. Where it matters who did the drawing, the bars share a CountingStyle, whose
// counter is read before and after a grab. Order counts here: pictures are shared between bars, so
// the first bar to reach a state is the one that may have to draw it, and a later bar shows
// whether the copy is right.
QImage Drawn(QWidget& widget)
{
    // QImage treats images of different formats as unequal, so both sides of a comparison are
    // brought to one format. This one keeps alpha, so a difference in transparency also counts.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Counts the bars the style draws; it may leave a bar's first pixel clear.
class CountingStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style it wraps. Naming the style keeps the drawing
    // independent of the platform's default one.
    explicit CountingStyle(bool leaves_a_pixel_unpainted)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
          leaves_a_pixel_unpainted_(leaves_a_pixel_unpainted)
    {}

    // Lets Fusion draw first and clears the corner afterwards; the other way round, Fusion could
    // paint over the hole.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        // Other complex controls pass through uncounted, so the number stands for scroll bars
        // alone.
        if (control == CC_ScrollBar)
            ++bars_drawn;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ScrollBar && leaves_a_pixel_unpainted_) {
            // The painter belongs to the caller, so its composition mode has to be put back.
            painter->save();
            // In the default mode, filling with a transparent colour would change nothing; Clear
            // wipes the pixel whatever lies under it.
            painter->setCompositionMode(QPainter::CompositionMode_Clear);
            painter->fillRect(QRect(option->rect.topLeft(), QSize(1, 1)), Qt::transparent);
            painter->restore();
        }
    }

    // Mutable because the drawing method is const. It also counts plain bars that use this style,
    // so a test has to grab those before it takes its starting count.
    mutable int bars_drawn = 0;

private:
    bool leaves_a_pixel_unpainted_;
};

// Fusion with a pixel in the handle tinted by how far along the bar the
// handle lies: a handle whose drawing depends on its place.
class PlaceTintedHandleStyle : public QProxyStyle
{
public:
    // As in CountingStyle, the proxy owns the wrapped style.
    PlaceTintedHandleStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Draws the normal bar, then one pixel at the handle's centre whose red part comes from the
    // handle's offset. A handle picture taken at one place and reused at another would therefore
    // show the wrong colour.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // The cast gives null for an option of another type, and an option without the slider part
        // has no handle to tint.
        if (control != CC_ScrollBar || bar == nullptr || !(bar->subControls & SC_ScrollBarSlider))
            return;
        const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        // The offset is measured along the direction in which the handle travels.
        const int along = bar->orientation == Qt::Vertical ? handle.top() : handle.left();
        // An offset of 40 gives 280 % 256 = 24 and 41 gives 31. As 7 and 256 share no factor, a
        // red value comes back only after 256 pixels, more than the 219 of the bar that uses this
        // style.
        painter->fillRect(QRect(handle.center(), QSize(1, 1)), QColor(along * 7 % 256, 0x40, 0x80));
    }
};

// The factory returns null for a name it does not know, so callers assert on the result.
// QWidget::setStyle takes no ownership, so the returned pointer has to outlive the bars that use
// the style.
std::unique_ptr<QStyle> MakeStyle(const char* name)
{
    return std::unique_ptr<QStyle>(QStyleFactory::create(QString::fromLatin1(name)));
}

// Setting a colour without naming a group sets it for active, inactive and disabled widgets alike.
// The change also detaches the copy, so it gets a cache key of its own.
QPalette Tinted(const QPalette& palette)
{
    QPalette tinted = palette;
    tinted.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
    tinted.setColor(QPalette::Button, QColor(0x90, 0x30, 0x60));
    tinted.setColor(QPalette::Base, QColor(0x20, 0x80, 0x40));
    return tinted;
}

// Light text on dark surfaces, the reverse of the usual contrast; the given palette itself stays
// as it was.
QPalette Dark(const QPalette& palette)
{
    QPalette dark = palette;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x34));
    dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    return dark;
}

// The mouse over the bar's handle, as the window reports it to the bar.
void HoverOverTheHandle(QScrollBar& bar)
{
    // QScrollBar's own initStyleOption is protected, so the option is filled from the public
    // getters. The inverted flag keeps its default, so this suits a bar without inverted
    // appearance.
    QStyleOptionSlider option;
    // Takes over the rectangle, state, palette and layout direction; the slider's own values have
    // to follow by hand.
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    const QPointF handle =
        bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).center();
    // Styles learn of the mouse through this attribute, which initFrom turns into State_MouseOver.
    // The hover event below only tells the bar which of its parts is under the pointer.
    bar.setAttribute(Qt::WA_UnderMouse);
    // The old position lies outside the bar, as if the mouse had just come in.
    QHoverEvent move(QEvent::HoverMove, handle, bar.mapToGlobal(handle), QPointF(-1, -1));
    QCoreApplication::sendEvent(&bar, &move);
}

// A bar in a state: its orientation, geometry, range and value, and what else
// the case sets on it.
struct BarState
{
    Qt::Orientation orientation = Qt::Vertical;
    QSize size{16, 120};
    int maximum = 100;
    int value = 0;
    int page_step = 10;
    // Does nothing by default but is not empty: Apply calls it unchecked, and calling an empty
    // std::function throws.
    std::function<void(QScrollBar&)> extra = [](QScrollBar&) {};
};

// Puts a bar into the state from scratch, whatever orientation it was built with. The extra step
// comes last, so it works on a bar that already has its range and value.
void Apply(const BarState& state, QScrollBar& bar)
{
    bar.setOrientation(state.orientation);
    bar.resize(state.size);
    // The range has to come before the value, because setValue clamps: a new slider ends at 99, so
    // a value of 100 set first would become 99.
    bar.setRange(0, state.maximum);
    bar.setPageStep(state.page_step);
    bar.setValue(state.value);
    state.extra(bar);
}

TEST(KeptPictureScrollBar, DrawsWhatAPlainBarDraws)
{
    const auto windows = MakeStyle("Windows");
    ASSERT_NE(windows, nullptr);
    struct Case
    {
        const char* what;
        BarState state;
    };
    // The handle's share of the groove is page / (range + page): 10/110 by default, and 40/80,
    // half the groove, for the long page. The ends have cases of their own because a style may
    // draw an arrow differently when there is nothing left to scroll.
    const Case cases[] = {
        {"at the minimum", {}},
        {"in the middle", {.value = 50}},
        {"at the maximum", {.value = 100}},
        {"disabled", {.value = 50, .extra = [](QScrollBar& bar) { bar.setEnabled(false); }}},
        {"disabled at the maximum", {.value = 100, .extra = [](QScrollBar& bar) { bar.setEnabled(false); }}},
        {"taller, with a long page", {.size = {20, 300}, .maximum = 40, .value = 20, .page_step = 40}},
        {"horizontal", {.orientation = Qt::Horizontal, .size = {200, 16}, .value = 30}},
        {"horizontal, right to left",
         {.orientation = Qt::Horizontal,
          .size = {200, 16},
          .value = 30,
          .extra = [](QScrollBar& bar) { bar.setLayoutDirection(Qt::RightToLeft); }}},
        {"inverted", {.value = 20, .extra = [](QScrollBar& bar) { bar.setInvertedAppearance(true); }}},
        {"another palette",
         {.value = 50, .extra = [](QScrollBar& bar) { bar.setPalette(Tinted(bar.palette())); }}},
        {"another style",
         {.value = 50, .extra = [&windows](QScrollBar& bar) { bar.setStyle(windows.get()); }}},
        {"another style, disabled",
         {.value = 50,
          .extra =
              [&windows](QScrollBar& bar) {
                  bar.setStyle(windows.get());
                  bar.setEnabled(false);
              }}},
    };
    for (const Case& c : cases) {
        QScrollBar plain(Qt::Vertical);
        Apply(c.state, plain);
        // Grabbed before any kept-picture bar of this case exists.
        const QImage expected = Drawn(plain);
        CKeptPictureScrollBar first(Qt::Vertical);
        Apply(c.state, first);
        EXPECT_EQ(Drawn(first), expected) << c.what;
        // A second bar in the same state copies the first one's picture.
        CKeptPictureScrollBar second(Qt::Vertical);
        Apply(c.state, second);
        EXPECT_EQ(Drawn(second), expected) << c.what << ", kept by another bar";
        // Uses the second bar, so that the enlarged drawing is checked on a bar that did not make
        // the kept picture itself.
        EXPECT_EQ(vc::test::RenderEnlarged(second), vc::test::RenderEnlarged(plain))
            << c.what << ", enlarged";
    }
}

// A handle that moves along a bar, to its ends and next to the arrows, looks
// as a plain bar's does at every place: when the bar draws it, when it paints
// again, and when another bar copies it.
TEST(KeptPictureScrollBar, AMovedHandleDrawsWhatAPlainBarDraws)
{
    const auto windows = MakeStyle("Windows");
    ASSERT_NE(windows, nullptr);
    // Declared ahead of the bars, which only borrow it.
    PlaceTintedHandleStyle place_tinted_handle;
    struct Case
    {
        const char* what;
        BarState state;
        std::vector<int> values;
    };
    // A range of 300: the handle moves by about a pixel every two values.
    const std::vector<int> along_300{150, 160, 170, 151, 1, 0, 2, 3, 299, 300, 298, 297, 100, 101, 5, 295};
    // Starts in the middle, goes to both ends and their neighbours, and comes back, so pictures
    // kept at one kind of place are put to use at another.
    const std::vector<int> along_100{50, 60, 70, 51, 1, 0, 2, 99, 100, 98, 30, 31};
    const auto rtl = [](QScrollBar& bar) { bar.setLayoutDirection(Qt::RightToLeft); };
    // With a range of 300 and a page of 20 the handle takes 20/320 of the groove, a sixteenth; the
    // long handle takes 150/250, three fifths, which leaves it little room to move.
    const Case cases[] = {
        {"a list's bar", {.size = {14, 219}, .maximum = 300, .page_step = 20}, along_300},
        {"a short bar", {.size = {16, 120}, .maximum = 100, .page_step = 10}, along_100},
        {"a long handle", {.size = {16, 200}, .maximum = 100, .page_step = 150}, along_100},
        {"a wide bar", {.size = {30, 219}, .maximum = 300, .page_step = 20}, along_300},
        {"horizontal",
         {.orientation = Qt::Horizontal, .size = {219, 14}, .maximum = 300, .page_step = 20},
         along_300},
        {"horizontal, right to left",
         {.orientation = Qt::Horizontal, .size = {219, 14}, .maximum = 300, .page_step = 20, .extra = rtl},
         along_300},
        {"vertical, right to left",
         {.size = {14, 219}, .maximum = 300, .page_step = 20, .extra = rtl},
         along_300},
        {"inverted",
         {.size = {14, 219},
          .maximum = 300,
          .page_step = 20,
          .extra = [](QScrollBar& bar) { bar.setInvertedAppearance(true); }},
         along_300},
        {"disabled",
         {.size = {14, 219},
          .maximum = 300,
          .page_step = 20,
          .extra = [](QScrollBar& bar) { bar.setEnabled(false); }},
         along_300},
        {"another palette",
         {.size = {14, 219},
          .maximum = 300,
          .page_step = 20,
          .extra = [](QScrollBar& bar) { bar.setPalette(Tinted(bar.palette())); }},
         along_300},
        {"a dark palette",
         {.size = {14, 219},
          .maximum = 300,
          .page_step = 20,
          .extra = [](QScrollBar& bar) { bar.setPalette(Dark(bar.palette())); }},
         along_300},
        {"a style with a patterned groove",
         {.size = {16, 219},
          .maximum = 300,
          .page_step = 20,
          .extra = [&windows](QScrollBar& bar) { bar.setStyle(windows.get()); }},
         along_300},
        {"a style whose handle depends on its place",
         {.size = {14, 219},
          .maximum = 300,
          .page_step = 20,
          .extra = [&place_tinted_handle](QScrollBar& bar) { bar.setStyle(&place_tinted_handle); }},
         along_300},
    };
    for (const Case& c : cases) {
        QScrollBar plain(Qt::Vertical);
        Apply(c.state, plain);
        CKeptPictureScrollBar bar(Qt::Vertical);
        Apply(c.state, bar);
        CKeptPictureScrollBar another(Qt::Vertical);
        Apply(c.state, another);
        // The same bars go through the whole list, so each place is reached from the one before
        // it, as in real scrolling, and remains of the earlier handle would show.
        for (const int value : c.values) {
            plain.setValue(value);
            bar.setValue(value);
            another.setValue(value);
            // The plain bar keeps no picture, so it is drawn afresh for each value.
            const QImage expected = Drawn(plain);
            EXPECT_EQ(Drawn(bar), expected) << c.what << " at " << value;
            // Nothing has changed since the last grab, so this checks the repaint of an unchanged
            // state.
            EXPECT_EQ(Drawn(bar), expected) << c.what << " at " << value << ", painted again";
            // This bar reaches each value just after the first one, when a picture of that place
            // may already be kept.
            EXPECT_EQ(Drawn(another), expected) << c.what << " at " << value << ", kept by another bar";
        }
    }
}

// Once the style has drawn the handle of a length at two places, a handle of
// that length moved anywhere the groove is even costs no drawing; its ends
// and a handle of another length are drawn, and a range and value that put
// the parts where they were find that picture again.
TEST(KeptPictureScrollBar, AMovedHandleOfAKnownLengthIsNotDrawnAgain)
{
    CountingStyle style(false);
    // Uses the same style object as the bar under test, so that both look alike; its drawings are
    // counted too.
    QScrollBar plain(Qt::Vertical);
    plain.setStyle(&style);
    CKeptPictureScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    const BarState start{.size = {14, 219}, .maximum = 300, .value = 100, .page_step = 20};
    Apply(start, plain);
    Apply(start, bar);
    struct Step
    {
        const char* what;
        std::function<void(QScrollBar&)> change;
        bool draws;
    };
    // Each step starts from the state the one before left, so the order is part of the test: the
    // first two steps supply the drawings that the moves after them reuse.
    const Step steps[] = {
        {"first drawing", [](QScrollBar&) {}, true},
        {"second place of the length", [](QScrollBar& bar) { bar.setValue(120); }, true},
        {"moved", [](QScrollBar& bar) { bar.setValue(140); }, false},
        {"moved back", [](QScrollBar& bar) { bar.setValue(101); }, false},
        {"moved near the end", [](QScrollBar& bar) { bar.setValue(290); }, false},
        {"at the end", [](QScrollBar& bar) { bar.setValue(300); }, true},
        {"a longer list at its end",
         [](QScrollBar& bar) {
             // The range grows first, or 302 would be clamped to 300. The handle's share only goes
             // from 20/320 to 20/322 and it stays at the end, so the parts keep their places
             // though both numbers changed.
             bar.setRange(0, 302);
             bar.setValue(302);
         },
         false},
        {"a longer handle",
         [](QScrollBar& bar) {
             // The share rises to 200/502, about two fifths, a length not drawn before.
             bar.setPageStep(200);
             bar.setValue(150);
         },
         true},
    };
    for (const Step& step : steps) {
        step.change(plain);
        step.change(bar);
        const QImage expected = Drawn(plain);
        // Read after the plain bar's grab, which goes through the same style and would otherwise
        // count as a drawing by the bar under test.
        const int drawn_before = style.bars_drawn;
        EXPECT_EQ(Drawn(bar), expected) << step.what;
        // Only whether the style was used matters, not how many times.
        EXPECT_EQ(style.bars_drawn > drawn_before, step.draws) << step.what;
    }
}

TEST(KeptPictureScrollBar, AChangeOfLookGivesTheNewPicture)
{
    const auto windows = MakeStyle("Windows");
    ASSERT_NE(windows, nullptr);
    struct Case
    {
        const char* what;
        std::function<void(QScrollBar&)> change;
    };
    // The shorter range also moves the value, since 40 is clamped to 5, and lengthens the handle
    // to 10/15 of the groove.
    const Case cases[] = {
        {"greyed", [](QScrollBar& bar) { bar.setEnabled(false); }},
        {"moved to the end", [](QScrollBar& bar) { bar.setValue(bar.maximum()); }},
        {"a shorter range", [](QScrollBar& bar) { bar.setRange(0, 5); }},
        {"resized", [](QScrollBar& bar) { bar.resize(16, 160); }},
        {"another palette", [](QScrollBar& bar) { bar.setPalette(Tinted(bar.palette())); }},
        {"another style", [&windows](QScrollBar& bar) { bar.setStyle(windows.get()); }},
        {"right to left", [](QScrollBar& bar) { bar.setLayoutDirection(Qt::RightToLeft); }},
        {"the mouse over the handle", HoverOverTheHandle},
    };
    // The value is off the middle on purpose: at 50 of 100, right to left would leave the handle
    // where it was.
    const BarState start{.orientation = Qt::Horizontal, .size = {160, 16}, .value = 40};
    for (const Case& c : cases) {
        CKeptPictureScrollBar bar(Qt::Vertical);
        Apply(start, bar);
        // This grab gives the bar a picture of the old look, which it must not show after the
        // change.
        const QImage before = Drawn(bar);
        c.change(bar);
        QScrollBar plain(Qt::Vertical);
        Apply(start, plain);
        c.change(plain);
        const QImage expected = Drawn(plain);
        // Without a visible difference, a bar still showing its old picture would pass the next
        // check.
        ASSERT_NE(expected, before) << c.what << " does not change how a bar looks";
        EXPECT_EQ(Drawn(bar), expected) << c.what;
    }
}

TEST(KeptPictureScrollBar, AStateSeenBeforeIsNotDrawnAgainWhenTheStylePaintsItWhole)
{
    struct Case
    {
        const char* what;
        bool leaves_a_pixel_unpainted;
        // Whether a second bar in the same state needs the style again: expected only when the
        // first drawing left a pixel clear.
        bool second_bar_draws;
    };
    const Case cases[] = {
        {"the whole bar painted", false, false},
        {"a pixel left unpainted", true, true},
    };
    for (const Case& c : cases) {
        // Each case has its own style, so its count starts at zero.
        CountingStyle style(c.leaves_a_pixel_unpainted);
        const auto bar_with_style = [&style] {
            auto bar = std::make_unique<CKeptPictureScrollBar>(Qt::Vertical);
            bar->setStyle(&style);
            Apply({.value = 30}, *bar);
            return bar;
        };
        const auto first = bar_with_style();
        const QImage drawn = Drawn(*first);
        // The count is taken between the two bars, so what is added later belongs to the second.
        const int drawn_for_the_first = style.bars_drawn;
        const auto second = bar_with_style();
        EXPECT_EQ(Drawn(*second), drawn) << c.what;
        // The pictures have to match in both cases; only the way to get them differs.
        EXPECT_EQ(style.bars_drawn > drawn_for_the_first, c.second_bar_draws) << c.what;
        // Greying is a state neither bar has shown, so the style is needed even where the second
        // bar could copy before.
        const int drawn_before_greying = style.bars_drawn;
        second->setEnabled(false);
        EXPECT_NE(Drawn(*second), drawn) << c.what;
        EXPECT_GT(style.bars_drawn, drawn_before_greying) << c.what << ": a greyed bar is a new picture";
    }
}

// Windows resolve their palettes apart: equal colours under two identities.
TEST(KeptPictureScrollBar, ABarWithAnEqualPaletteOfItsOwnCopiesThePicture)
{
    CountingStyle style(false);
    const auto tinted_bar = [&style] {
        auto bar = std::make_unique<CKeptPictureScrollBar>(Qt::Vertical);
        bar->setStyle(&style);
        // Tinted changes a copy, so each call yields a palette with the same colours but another
        // cache key.
        bar->setPalette(Tinted(QPalette(bar->palette())));
        Apply({.value = 60}, *bar);
        return bar;
    };
    const auto first = tinted_bar();
    const QImage drawn = Drawn(*first);
    const auto second = tinted_bar();
    // If the keys were equal, the test would pass even for a bar that compares palettes by key
    // alone.
    ASSERT_NE(second->palette().cacheKey(), first->palette().cacheKey());
    const int drawn_for_the_first = style.bars_drawn;
    EXPECT_EQ(Drawn(*second), drawn);
    // Equality, not an upper bound: the second bar must not have used the style at all.
    EXPECT_EQ(style.bars_drawn, drawn_for_the_first);
}

} // namespace kept_picture_scroll_bar_test
