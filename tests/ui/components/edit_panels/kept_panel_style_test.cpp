// The line edits' kept panels: in every state a field looks exactly as a
// plain line edit drawn the plain way, whether its panel is drawn or copied
// from a picture kept by this field or another, and enlarged; a change of
// what decides the panel gives the new picture; a panel drawn before is
// copied rather than drawn again, until a session's end forgets it.
#include "support/ui/grab.h"
#include "ui/components/cell_pictures/cell_picture_store.h"
#include "ui/components/edit_panels/kept_panel_style.h"
#include "ui/messages/window/msg_dlg_bar.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kept_panel_style_test {

// A window holding one field, painting one colour beneath it, or stripes.
class Host : public QWidget
{
public:
    // Tests change these two before drawing, so a field's panel can be compared over different
    // backgrounds.
    QColor beneath = QColor(0xe8, 0xe4, 0xdc);
    bool striped = false;
    QLineEdit* field = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), beneath);
        // Without stripes the loop ends before its first row; with them it paints rows 0, 3, 6 and
        // so on, so the background differs from row to row under the field.
        for (int y = 0; striped && y < height(); y += 3)
            painter.fillRect(0, y, width(), 1, QColor(0x90, 0x20, 0x30));
    }
};

// Counts the line edit panels the style draws.
class CountingStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style. Naming the base style keeps the counts apart
    // from whatever style the platform would choose.
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // One count serves both kinds of bar drawing: the tool bar's panel and each single menu
        // title. The drawing itself is passed on unchanged, so counting does not alter the
        // picture.
        if (element == CE_ToolBar || element == CE_MenuBarItem)
            ++bars_drawn;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because the style's drawing functions are const.
    mutable int bars_drawn = 0;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelLineEdit)
            ++panels_drawn;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    mutable int panels_drawn = 0;
};

// The application's style for a while (it owns the style), then the one
// before it again.
class ApplicationStyle
{
public:
    // Only the name is kept, because setStyle deletes the style that was set before. The
    // destructor therefore creates a new style of that name, and doing so deletes the style given
    // here: a pointer to it must not be used after this object's scope.
    explicit ApplicationStyle(QStyle* style) : original_(QApplication::style()->name())
    {
        QApplication::setStyle(style);
    }
    ~ApplicationStyle() { QApplication::setStyle(QStyleFactory::create(original_)); }
    // A copy would put the earlier style back a second time, and too soon.
    ApplicationStyle(const ApplicationStyle&) = delete;
    ApplicationStyle& operator=(const ApplicationStyle&) = delete;

private:
    QString original_;
};

// Takes a copy and changes four roles in every colour group, so a disabled or inactive widget is
// tinted as well. The remaining roles stay as they were in the palette passed in.
QPalette Tinted(QPalette palette)
{
    palette.setColor(QPalette::Base, QColor(0x20, 0x50, 0x40));
    palette.setColor(QPalette::Text, QColor(0xf0, 0xe0, 0x80));
    palette.setColor(QPalette::Window, QColor(0x60, 0x40, 0x70));
    palette.setColor(QPalette::Highlight, QColor(0x90, 0x30, 0x60));
    return palette;
}

// The defaults describe a plain field without focus, and a case names just what differs. The empty
// function lets MakeHost call set_up without a check.
struct FieldState
{
    std::function<void(Host&)> set_up = [](Host&) {};
    bool focused = false;
};

// Builds the plain and the keeping field by the same steps, so that KeepLineEditPanels is the one
// difference between two hosts of the same state. The host is returned hidden; grab can draw it
// without showing it.
std::unique_ptr<Host> MakeHost(const FieldState& state, bool keeps_panels)
{
    auto host = std::make_unique<Host>();
    host->field = new QLineEdit(host.get());
    if (keeps_panels)
        KeepLineEditPanels(*host->field);
    host->field->setText(QStringLiteral("alice; bob"));
    host->field->setGeometry(7, 5, 180, 24);
    state.set_up(*host);
    // Read after set_up, which may move the field. QRect's right and bottom are the last pixels
    // inside: the usual field ends at 186 and 28, which makes the host 195 by 35 and leaves some
    // background visible around the field.
    const QRect place = host->field->geometry();
    host->resize(place.right() + 9, place.bottom() + 7);
    return host;
}

// Shows and activates the window first, since a field gets the keyboard focus only in an active
// window. A failed assertion returns from this function but not from its caller, which goes on
// drawing after the failure is recorded.
void TakeFocus(Host& host)
{
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    host.field->setFocus();
    ASSERT_TRUE(host.field->hasFocus());
}

QImage Drawn(Host& host, bool focused)
{
    if (focused)
        TakeFocus(host);
    // Both sides of a comparison are brought to one pixel format, because images of different
    // formats do not compare equal.
    return host.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage DrawnEnlarged(Host& host, bool focused)
{
    if (focused)
        TakeFocus(host);
    return vc::test::RenderEnlarged(host);
}

// A focused field shows its cursor steadily, so that two drawings of it
// compare.
class KeptPanelStyle : public ::testing::Test
{
protected:
    // A flash time of 0 stops the blinking.
    void SetUp() override { QGuiApplication::styleHints()->setCursorFlashTime(0); }
    void TearDown() override { QGuiApplication::styleHints()->setCursorFlashTime(flash_time_); }

private:
    // Read when the fixture is constructed, which is before SetUp sets the time to 0, so TearDown
    // puts the real earlier value back.
    int flash_time_ = QGuiApplication::styleHints()->cursorFlashTime();
};

TEST_F(KeptPanelStyle, DrawsWhatAPlainLineEditDraws)
{
    struct Case
    {
        const char* what;
        FieldState state;
    };
    // Each state is applied to a plain field as well as to the keeping ones, so the expected
    // picture is drawn afresh by the running style and no stored reference images are needed.
    const Case cases[] = {
        {"plain", {}},
        {"disabled", {.set_up = [](Host& host) { host.field->setEnabled(false); }}},
        {"focused", {.focused = true}},
        {"focused, its text selected",
         {.set_up = [](Host& host) { host.field->selectAll(); }, .focused = true}},
        {"read-only", {.set_up = [](Host& host) { host.field->setReadOnly(true); }}},
        {"without a frame", {.set_up = [](Host& host) { host.field->setFrame(false); }}},
        {"a placeholder",
         {.set_up =
              [](Host& host) {
                  host.field->clear();
                  host.field->setPlaceholderText(QStringLiteral("Recipients"));
              }}},
        {"a clear button", {.set_up = [](Host& host) { host.field->setClearButtonEnabled(true); }}},
        {"right to left", {.set_up = [](Host& host) { host.field->setLayoutDirection(Qt::RightToLeft); }}},
        {"another palette",
         {.set_up = [](Host& host) { host.field->setPalette(Tinted(host.field->palette())); }}},
        {"another palette, focused",
         {.set_up = [](Host& host) { host.field->setPalette(Tinted(host.field->palette())); },
          .focused = true}},
        {"another font",
         {.set_up = [](Host& host) { host.field->setFont(QFont(QStringLiteral("Serif"), 14)); }}},
        {"another size", {.set_up = [](Host& host) { host.field->setGeometry(3, 9, 93, 37); }}},
        {"another colour beneath", {.set_up = [](Host& host) { host.beneath = QColor(0x30, 0x60, 0xa0); }}},
        {"stripes beneath", {.set_up = [](Host& host) { host.striped = true; }}},
        {"a style sheet keeping the frame",
         {.set_up =
              [](Host& host) { host.field->setStyleSheet(QStringLiteral("QLineEdit { color: #a03070 }")); }}},
        {"a style sheet drawing the frame",
         {.set_up =
              [](Host& host) {
                  host.field->setStyleSheet(
                      QStringLiteral("QLineEdit { border: 2px solid #a03070; border-radius: 4px }"));
              }}},
    };
    for (const Case& c : cases) {
        const auto plain = MakeHost(c.state, false);
        // Drawn before the next host exists: in the focused cases that host takes the focus away
        // from this one.
        const QImage expected = Drawn(*plain, c.state.focused);
        const auto first = MakeHost(c.state, true);
        EXPECT_EQ(Drawn(*first, c.state.focused), expected) << c.what;
        EXPECT_EQ(Drawn(*first, c.state.focused), expected) << c.what << ", drawn again";
        // Another field in the same state copies the first one's picture.
        const auto second = MakeHost(c.state, true);
        EXPECT_EQ(Drawn(*second, c.state.focused), expected) << c.what << ", kept by another field";
        // The enlarged drawing is compared with the plain field's enlarged drawing, not with the
        // picture above. A kept picture merely stretched from normal size would show as a
        // difference wherever the style draws finer detail.
        EXPECT_EQ(DrawnEnlarged(*second, c.state.focused), DrawnEnlarged(*plain, c.state.focused))
            << c.what << ", enlarged";
    }
}

TEST_F(KeptPanelStyle, AChangeOfAFieldGivesItsNewPicture)
{
    struct Case
    {
        const char* what;
        std::function<void(Host&)> change;
        bool focused = false;
    };
    // The changes are made to a field that has already been drawn. In the "focused" case the
    // change itself takes the focus, so the flag stays false and the picture before is one without
    // focus.
    const Case cases[] = {
        {"disabled", [](Host& host) { host.field->setEnabled(false); }},
        {"focused", [](Host& host) { TakeFocus(host); }},
        {"narrower", [](Host& host) { host.field->resize(120, 24); }},
        {"taller", [](Host& host) { host.field->resize(180, 30); }},
        {"another base colour",
         [](Host& host) {
             QPalette palette = host.field->palette();
             palette.setColor(QPalette::Base, QColor(0xf0, 0xe0, 0x80));
             host.field->setPalette(palette);
         }},
        {"another highlight, focused",
         [](Host& host) {
             // The flag at the end of this case gives the field the focus in the drawings before
             // and after, so the highlight colour is what differs between them.
             QPalette palette = host.field->palette();
             palette.setColor(QPalette::Highlight, QColor(0x90, 0x30, 0x60));
             host.field->setPalette(palette);
         },
         true},
        {"without a frame", [](Host& host) { host.field->setFrame(false); }},
        {"another colour beneath", [](Host& host) { host.beneath = QColor(0x30, 0x60, 0xa0); }},
    };
    for (const Case& c : cases) {
        const auto plain = MakeHost({}, false);
        const auto kept = MakeHost({}, true);
        // Drawing the field first gives it a panel picture of the old state. Without this step a
        // stale picture could not be noticed after the change.
        const QImage before = Drawn(*kept, c.focused);
        // One window at a time holds the focus: each is drawn right after
        // its change.
        c.change(*plain);
        const QImage expected = Drawn(*plain, c.focused);
        // If the change made no visible difference, a stale picture would pass the comparison
        // below, so such a case fails here.
        ASSERT_NE(expected, before) << c.what << " changes nothing";
        c.change(*kept);
        EXPECT_EQ(Drawn(*kept, c.focused), expected) << c.what;
    }
}

TEST_F(KeptPanelStyle, FollowsTheApplicationsStyle)
{
    const auto plain = MakeHost({}, false);
    const auto kept = MakeHost({}, true);
    const QImage before = Drawn(*kept, false);
    // It needs a name: a temporary would put the earlier style back at the end of this statement.
    // Both fields are older than the change, so the kept one has to notice it by itself.
    const ApplicationStyle windows(QStyleFactory::create(QStringLiteral("Windows")));
    const QImage expected = Drawn(*plain, false);
    ASSERT_NE(expected, before);
    EXPECT_EQ(Drawn(*kept, false), expected);
}

TEST_F(KeptPanelStyle, APanelDrawnBeforeIsCopied)
{
    // The application owns the style, and this pointer serves to read its count while "counting"
    // is in scope. The hosts are declared after "counting", so they are destroyed before the style
    // is replaced.
    auto* style = new CountingStyle();
    const ApplicationStyle counting(style);
    const auto first = MakeHost({}, true);
    first->grab();
    EXPECT_EQ(style->panels_drawn, 1);
    first->grab();
    EXPECT_EQ(style->panels_drawn, 1) << "drawn again";
    const auto second = MakeHost({}, true);
    second->grab();
    EXPECT_EQ(style->panels_drawn, 1) << "another field";
    // A disabled panel looks different, so the picture of the enabled one does not serve: the
    // count goes from 1 to 2.
    second->field->setEnabled(false);
    second->grab();
    EXPECT_EQ(style->panels_drawn, 2) << "disabled";
    // A session's end forgets every picture: the panel is drawn anew.
    ForgetCellPictures();
    // The first field is unchanged and its panel was copied before, so a third drawing can only
    // come from the forgotten pictures.
    first->grab();
    EXPECT_EQ(style->panels_drawn, 3) << "after the session's end";
}

// The message windows' fields look alike: a new window copies the panels of
// the one before.
TEST_F(KeptPanelStyle, MessageWindowFieldsCopyTheirPanels)
{
    auto* style = new CountingStyle();
    const ApplicationStyle counting(style);
    for (const bool compose : {true, false}) {
        CMsgDlgBar first(compose, nullptr);
        // Both windows get their own size hint, so their fields have the same sizes and the panels
        // can match.
        first.resize(first.sizeHint());
        first.grab();
        // The count is not reset between the two kinds of window. The second window is therefore
        // held against the total reached right after the first one of its kind.
        const int drawn = style->panels_drawn;
        EXPECT_GT(drawn, 0);
        CMsgDlgBar second(compose, nullptr);
        second.resize(second.sizeHint());
        second.grab();
        EXPECT_EQ(style->panels_drawn, drawn) << (compose ? "compose" : "view");
    }
}

// A window with a menu bar of three menus and a tool bar of two buttons.
struct BarsWindow
{
    // The keeping is switched on before the menus and buttons are added, so it has to work for
    // items that arrive later. The set_up function runs last and finds the window complete, with
    // its menus, tool bar and size in place.
    BarsWindow(bool keeps_pictures, const std::function<void(BarsWindow&)>& set_up)
    {
        bar = new QToolBar(QStringLiteral("Toolbar"), &window);
        // A bar that cannot be moved has no handle, which leaves the panel and the buttons to be
        // drawn.
        bar->setMovable(false);
        if (keeps_pictures) {
            KeepToolBarPanel(*bar);
            KeepMenuBarItems(*window.menuBar());
        }
        for (const QString& title :
             {QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Help")})
            window.menuBar()->addMenu(title)->addAction(QStringLiteral("Item"));
        window.addToolBar(Qt::TopToolBarArea, bar);
        bar->addAction(QStringLiteral("One"));
        bar->addAction(QStringLiteral("Two"));
        window.setCentralWidget(new QWidget());
        window.resize(360, 160);
        set_up(*this);
    }
    QImage Drawn() { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

    QMainWindow window;
    // The window is the bar's parent and deletes it; this pointer is for set_up functions that
    // move the bar.
    QToolBar* bar = nullptr;
};

TEST_F(KeptPanelStyle, BarsDrawWhatPlainBarsDraw)
{
    struct Case
    {
        const char* what;
        std::function<void(BarsWindow&)> set_up;
    } const cases[] = {
        {"plain", [](BarsWindow&) {}},
        {"right to left", [](BarsWindow& bars) { bars.window.setLayoutDirection(Qt::RightToLeft); }},
        {"another palette", [](BarsWindow& bars) { bars.window.setPalette(Tinted(bars.window.palette())); }},
        {"another font",
         [](BarsWindow& bars) {
             QFont font = bars.window.font();
             font.setPixelSize(19);
             font.setItalic(true);
             bars.window.setFont(font);
         }},
        {"disabled", [](BarsWindow& bars) { bars.window.setEnabled(false); }},
        {"a disabled menu",
         [](BarsWindow& bars) { bars.window.menuBar()->actions().at(1)->setEnabled(false); }},
        {"a tool bar on the left",
         [](BarsWindow& bars) { bars.window.addToolBar(Qt::LeftToolBarArea, bars.bar); }},
        {"narrower", [](BarsWindow& bars) { bars.window.resize(220, 160); }},
    };
    // All three windows exist before any is drawn. The first keeping window is drawn twice, then
    // the second, which can copy what the first one left.
    for (const Case& c : cases) {
        BarsWindow plain(false, c.set_up);
        BarsWindow first(true, c.set_up);
        BarsWindow second(true, c.set_up);
        const QImage expected = plain.Drawn();
        EXPECT_EQ(first.Drawn(), expected) << c.what << ": first";
        EXPECT_EQ(first.Drawn(), expected) << c.what << ": again";
        EXPECT_EQ(second.Drawn(), expected) << c.what << ": another window's copy";
        EXPECT_EQ(vc::test::RenderEnlarged(first.window), vc::test::RenderEnlarged(plain.window))
            << c.what << ": enlarged";
    }
}

TEST_F(KeptPanelStyle, ABarDrawnBeforeIsCopied)
{
    auto* style = new CountingStyle();
    const ApplicationStyle counting(style);
    BarsWindow first(true, [](BarsWindow&) {});
    first.Drawn();
    // One tool bar panel and one item for each of the three menus make 4. The exact number also
    // shows that the panel and the titles really pass through the counting style.
    const int drawn = style->bars_drawn;
    EXPECT_EQ(drawn, 4) << "a panel and three items";
    BarsWindow second(true, [](BarsWindow&) {});
    second.Drawn();
    EXPECT_EQ(style->bars_drawn, drawn) << "another window";
    // The third title changes from Help to Window, so its old picture no longer fits. The test
    // asks for more drawings without fixing how many, since the new text may also change the
    // item's width.
    second.window.menuBar()->actions().at(2)->setText(QStringLiteral("&Window"));
    second.Drawn();
    EXPECT_GT(style->bars_drawn, drawn) << "a new title";
}

} // namespace kept_panel_style_test
