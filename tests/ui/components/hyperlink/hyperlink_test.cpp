// The hyperlink label: fitted to its text by its alignment, drawn in the
// link, visited and hover colours, and a click that opens or, failing,
// beeps and explains; the maker's site link opens the help pages' index
// when the build names no web site.
#include "help_pages_folder.h"
#include "link_recorder.h"
#include "support/ui/beep_counter.h"
#include "support/ui/grab.h"
#include "support/ui/modal_script.h"
#include "ui/components/hyperlink/hyperlink.h"
#include "ui/components/hyperlink/site_link.h"
#include "ui/components/hyperlink/users_guide.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace hyperlink_test {
namespace {

using vc::test::BeepCounter;
using vc::test::CountPixels;
using vc::test::GrabImage;
using vc::test::HelpPagesFolder;
using vc::test::LinkRecorder;
using vc::test::ModalScript;

// Sends a left press and release straight to the widget, without the real pointer or an event
// loop. sendEvent returns after the handlers have run, so a test can check what the click did on
// its next line.
void Click(QWidget* widget)
{
    const QPointF inside(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, inside, widget->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // A release names the left button as the one that changed but lists none as still held, which
    // is how Qt describes the end of a click.
    QMouseEvent release(QEvent::MouseButtonRelease, inside, widget->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// An enter event carries the pointer's position; a leave event has none, so a plain QEvent is
// enough for it.
void Hover(QWidget* widget, bool over)
{
    if (over) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

// A link in a parent window, with doubles for the opener and the beep. The link is a child of the
// dialog, which deletes it. Members are destroyed in reverse order, so recorder and beeps,
// declared before the dialog, are still alive while the dialog deletes the link that was given
// them.
struct Fixture
{
    Fixture()
    {
        dialog.resize(400, 200);
        link = new CHyperLink(recorder, beeps, &dialog);
    }
    LinkRecorder recorder;
    BeepCounter beeps;
    QWidget dialog;
    CHyperLink* link;
};

// The link gets a box larger than its text and must have shrunk to the text once the dialog is
// shown. The alignment decides which edge or middle of the box stays put: a right-aligned link
// must still end at x = 319, the right edge of a box 300 wide that starts at 20.
TEST(CHyperLink, AutoSizeKeepsTheAnchorOfItsAlignment)
{
    struct Case
    {
        const char* name;
        Qt::Alignment alignment;
        bool keeps_left, keeps_right, keeps_middle, keeps_vertical_middle;
    };
    // A row without keeps_vertical_middle is checked for an unchanged top edge instead, so each
    // row fixes both directions.
    const Case cases[] = {
        {"left", Qt::AlignLeft | Qt::AlignTop, true, false, false, false},
        {"right", Qt::AlignRight | Qt::AlignTop, false, true, false, false},
        {"centre", Qt::AlignHCenter | Qt::AlignTop, false, false, true, false},
        {"centre image", Qt::AlignLeft | Qt::AlignVCenter, true, false, false, true},
    };
    const QRect given(20, 30, 300, 60);
    for (const Case& c : cases) {
        Fixture f;
        f.link->setText("example.org");
        f.link->setAlignment(c.alignment);
        f.link->setGeometry(given);
        f.dialog.show();
        const QRect fitted = f.link->geometry();
        // Measured with the link's own font, read after the show; another font could give another
        // size.
        const QSize text = QFontMetrics(f.link->font()).size(Qt::TextSingleLine, "example.org");
        EXPECT_EQ(fitted.size(), text) << c.name;
        EXPECT_TRUE(f.link->font().underline()) << c.name;
        if (c.keeps_left) {
            EXPECT_EQ(fitted.left(), given.left()) << c.name;
        }
        if (c.keeps_right) {
            EXPECT_EQ(fitted.right(), given.right()) << c.name;
        }
        if (c.keeps_middle) {
            // QRect::center() gives whole pixels, and a text of odd width cannot sit exactly in
            // the middle of a box of even width, so a difference of one pixel is allowed.
            EXPECT_LE(std::abs(fitted.center().x() - given.center().x()), 1) << c.name;
        }
        if (c.keeps_vertical_middle) {
            EXPECT_LE(std::abs(fitted.center().y() - given.center().y()), 1) << c.name;
        } else {
            EXPECT_EQ(fitted.top(), given.top()) << c.name;
        }
    }
}

// Each half sets just one of the two, and once the dialog is shown the other must have been filled
// from it.
TEST(CHyperLink, TargetAndTextCompleteEachOther)
{
    Fixture from_text;
    from_text.link->setText("https://example.org/");
    from_text.dialog.show();
    EXPECT_EQ(from_text.link->GetURL(), "https://example.org/");
    EXPECT_EQ(from_text.link->toolTip(), "https://example.org/");

    // A bare e-mail address stays as written in the text and the tooltip; no mailto: is put in
    // front of it there.
    Fixture from_target;
    from_target.link->SetURL("help@example.org");
    from_target.dialog.show();
    EXPECT_EQ(from_target.link->text(), "help@example.org");
    EXPECT_EQ(from_target.link->toolTip(), "help@example.org");
    EXPECT_EQ(from_target.link->cursor().shape(), Qt::PointingHandCursor);
}

// Hovering wins over both other states: the link is entered once unvisited and once visited, and
// the hover colour must show both times.
TEST(CHyperLink, DrawsLinkHoverAndVisitedColours)
{
    Fixture f;
    f.link->SetColours(QColor(0, 0, 238), QColor(85, 26, 139), QColor(200, 0, 0));
    f.link->SetURL("https://example.org/");
    f.dialog.show();
    const QColor link(0, 0, 238), visited(85, 26, 139), hover(200, 0, 0);

    // The underline is drawn in the text colour, so every state shows pixels
    // of exactly its colour and none of the others.
    auto shows_only = [&](const QColor& colour) {
        // The colour asked for is left out of the sum of the others. For a colour outside the
        // three, as in the last check, all three must be absent, so the earlier hover colour may
        // not linger.
        const QImage image = GrabImage(f.link);
        int others = 0;
        for (const QColor& other : {link, visited, hover})
            others += other == colour ? 0 : CountPixels(image, other);
        return CountPixels(image, colour) > 0 && others == 0;
    };
    EXPECT_TRUE(shows_only(link));
    Hover(f.link, true);
    EXPECT_TRUE(f.link->IsMouseOver());
    EXPECT_TRUE(shows_only(hover));
    Hover(f.link, false);
    f.link->SetVisited(true);
    EXPECT_TRUE(shows_only(visited));
    Hover(f.link, true);
    EXPECT_TRUE(shows_only(hover));

    // -1 for the hover colour means the highlight colour.
    f.link->SetColours(link, visited, QColor());
    EXPECT_EQ(f.link->GetHoverColour(), f.link->palette().color(QPalette::Active, QPalette::Highlight));
    // The link is still hovered from the step before, so the new hover colour must show without
    // another enter event.
    EXPECT_TRUE(shows_only(f.link->GetHoverColour()));
}

TEST(CHyperLink, ClickOpensTheTargetAndMarksItVisited)
{
    Fixture f;
    f.link->SetURL("https://example.org/News");
    f.dialog.show();
    Click(f.link);
    ASSERT_EQ(f.recorder.opened().size(), 1u);
    EXPECT_EQ(f.recorder.opened()[0].toString(), "https://example.org/News");
    EXPECT_TRUE(f.link->GetVisited());
    EXPECT_EQ(f.beeps.count(), 0);
}

TEST(CHyperLink, TheMakersSiteWithoutAWebAddressIsTheHelpIndex)
{
    // Locals are destroyed in reverse order, so the installed guide goes before the guide it was
    // made from, and that one before the folder whose path it was given.
    const HelpPagesFolder help;
    const UsersGuide guide(QString(), help.path());
    const ScopedUsersGuide installed(guide);
    struct Case
    {
        const char* address;
        bool web;
    };
    const Case cases[] = {
        {"https://www.example.org/", true},
        {"http://support.example.org/help", true},
        {"", false},
        {"mailto:support@example.org", false},
        {"file:///etc/passwd", false},
        {"www.example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Fixture f;
        PointAtWebSiteOrHelp(*f.link, c.address);
        f.dialog.show();
        Click(f.link);
        ASSERT_EQ(f.recorder.opened().size(), 1u);
        if (c.web) {
            EXPECT_EQ(f.link->text(), c.address);
            EXPECT_EQ(f.recorder.opened()[0].toString(), c.address);
        } else {
            // The help page reaches the opener as a file URL, although a file URL set with SetURL
            // is refused, as the next test shows. Help links must therefore keep a way of their
            // own past that check.
            EXPECT_EQ(f.link->text(), "Vellumcrest Help");
            EXPECT_EQ(f.link->toolTip(), help.PagePath(HelpTopic::Index));
            EXPECT_EQ(f.recorder.opened()[0], QUrl::fromLocalFile(help.PagePath(HelpTopic::Index)));
        }
        EXPECT_EQ(f.beeps.count(), 0);
    }
}

// Two failures share one message box: the opener finds no application for a valid web address, and
// a file URL is refused even though the recorder would have taken it.
TEST(CHyperLink, FailedOpenBeepsAndShowsTheReason)
{
    struct Case
    {
        const char* target;
        bool taken;
        QString reason;
    };
    const Case cases[] = {
        {"https://example.org/", false,
         "There is no application on this desktop for web (https) addresses, so this address could not be "
         "opened:\n\nhttps://example.org/"},
        {"file:///etc/passwd", true, "Only web (http, https) and e-mail (mailto) links can be opened."},
    };
    for (const Case& c : cases) {
        // Built by hand because the recorder in Fixture takes every link, while this test must
        // choose the answer.
        LinkRecorder recorder(c.taken);
        BeepCounter beeps;
        QWidget dialog;
        auto* link = new CHyperLink(recorder, beeps, &dialog);
        link->SetURL(c.target);
        dialog.show();
        ModalScript script;
        QString shown;
        // The script has to be ready before the click, because the message box blocks inside Click
        // until OK is pressed. A failed ASSERT in the lambda leaves just the lambda, and the test
        // goes on.
        script.Expect("Vellumcrest").Run([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
        });
        script.Press("OK");
        Click(link);
        EXPECT_TRUE(script.finished()) << c.target;
        EXPECT_EQ(shown, "Unable to open hyperlink:\n\n" + c.reason) << c.target;
        EXPECT_EQ(beeps.count(), 1) << c.target;
        EXPECT_FALSE(link->GetVisited()) << c.target;
    }
}

} // namespace

} // namespace hyperlink_test
