// The banner wizard's picture follows the active page: the first page's image
// when it opens, the new page's image after Next or Back, nothing for a page
// without one. A page may paint a black band behind its image control. A
// wizard is a registered pop-up: the session's end kills it with -2.
#include "ui/components/wizard/banner_wizard.h"

#include "support/ui/grab.h"
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/popups/registered_popup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kBannerHeight = 40;

QColor ColourOf(int image_id)
{
    switch (image_id) {
    case 1:
        return QColor(200, 0, 0);
    case 2:
        return QColor(0, 150, 0);
    default:
        return QColor(0, 0, 220);
    }
}

QPixmap SolidBanner(int image_id)
{
    QPixmap picture(300, kBannerHeight);
    picture.fill(ColourOf(image_id));
    return picture;
}

std::unique_ptr<CbmpPropertySheetFixedSize> MakeWizard(const std::vector<int>& image_ids)
{
    auto wizard = std::make_unique<CbmpPropertySheetFixedSize>("Security", &SolidBanner, QSize(400, 300));
    for (int image_id : image_ids)
        wizard->AddPage(new CbmpPropertyPageFixedSize(image_id));
    return wizard;
}

QColor BannerPixel(CbmpPropertySheetFixedSize& wizard)
{
    QApplication::processEvents();
    return vc::test::PixelAt(&wizard, QPoint(wizard.width() / 2, kBannerHeight / 2));
}

TEST(BannerWizard, BannerFollowsNextAndBack)
{
    auto wizard = MakeWizard({1, 2, 3});
    wizard->show();
    EXPECT_EQ(wizard->size(), QSize(400, 300));
    EXPECT_EQ(wizard->Banner()->objectName(), "65535");

    struct Step
    {
        void (QWizard::*move)();
        int image_id;
    };
    const Step steps[] = {
        {nullptr, 1}, {&QWizard::next, 2}, {&QWizard::next, 3}, {&QWizard::back, 2}, {&QWizard::back, 1}};
    for (const Step& step : steps) {
        if (step.move != nullptr)
            (wizard.get()->*step.move)();
        EXPECT_EQ(wizard->BannerImageId(), step.image_id);
        EXPECT_EQ(wizard->Banner()->geometry(), QRect(0, 0, 400, kBannerHeight));
        EXPECT_EQ(BannerPixel(*wizard), ColourOf(step.image_id)) << step.image_id;
    }
}

TEST(BannerWizard, PageWithoutImageLeavesBannerEmpty)
{
    auto wizard = MakeWizard({0, 2});
    wizard->show();
    QApplication::processEvents();
    EXPECT_EQ(wizard->BannerImageId(), 0);
    EXPECT_FALSE(wizard->Banner()->isVisible());
    EXPECT_TRUE(wizard->Banner()->pixmap().isNull());
    EXPECT_NE(BannerPixel(*wizard), ColourOf(2));

    wizard->next();
    EXPECT_EQ(BannerPixel(*wizard), ColourOf(2));
    wizard->back();
    EXPECT_EQ(wizard->BannerImageId(), 0);
    EXPECT_NE(BannerPixel(*wizard), ColourOf(2));
}

TEST(BannerWizard, BandBehindTheImageControl)
{
    struct Case
    {
        int image_id;
        const char* control_name;
        bool paints;
    };
    const Case cases[] = {{7, "7", true}, {0, "0", false}, {7, "8", false}};
    for (const Case& c : cases) {
        CbmpPropertyPageFixedSize page(c.image_id);
        page.resize(200, 120);
        page.setAutoFillBackground(true);
        page.SetPaintsBandBehindImageControl(true);
        auto* control = new QWidget(&page);
        control->setObjectName(c.control_name);
        control->setGeometry(20, 30, 50, 10);

        EXPECT_EQ(page.BandRect(), c.paints ? QRect(0, 30, 200, 10) : QRect()) << c.control_name;
        // A point on the band but outside the control itself.
        EXPECT_EQ(vc::test::PixelAt(&page, QPoint(150, 35)) == QColor(Qt::black), c.paints) << c.control_name;
        EXPECT_NE(vc::test::PixelAt(&page, QPoint(150, 80)), QColor(Qt::black));
    }
}

// A wizard's fixed size is designed for the default font: a page whose
// wrapped text needs more room makes it taller, and wider where that height
// would not fit the screen, so the text shows whole on the screen.
TEST(BannerWizard, AFixedWizardGrowsToItsPagesWrappedTextWithinTheScreen)
{
    struct Case
    {
        int sentences;
        bool widens;
    };
    for (const Case& c : {Case{30, false}, Case{120, true}}) {
        CbmpPropertySheetFixedSize wizard("Security", &SolidBanner, QSize(400, 300));
        auto* page = new CbmpPropertyPageFixedSize(0);
        auto* text =
            new QLabel(QStringLiteral("A sentence that wraps over lines. ").repeated(c.sentences), page);
        text->setWordWrap(true);
        (new QVBoxLayout(page))->addWidget(text);
        wizard.AddPage(page);
        wizard.show();
        QApplication::processEvents();

        const QSize room = wizard.screen()->availableGeometry().size();
        EXPECT_GT(wizard.height(), 300) << c.sentences;
        EXPECT_EQ(wizard.width() > 400, c.widens) << c.sentences;
        EXPECT_LE(wizard.frameGeometry().width(), room.width()) << c.sentences;
        EXPECT_LE(wizard.frameGeometry().height(), room.height()) << c.sentences;
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << c.sentences;
    }
}

// A wizard designed wider than its screen's room looks for no room by
// narrowing: it keeps the width it was designed with.
TEST(BannerWizard, AFixedWizardWiderThanTheScreenNeverNarrowsBelowItsDesign)
{
    const int designed = QGuiApplication::primaryScreen()->availableGeometry().width() + 100;
    CbmpPropertySheetFixedSize wizard("Security", &SolidBanner, QSize(designed, 300));
    auto* page = new CbmpPropertyPageFixedSize(0);
    auto* text = new QLabel(QStringLiteral("A sentence that wraps over lines. ").repeated(600), page);
    text->setWordWrap(true);
    (new QVBoxLayout(page))->addWidget(text);
    wizard.AddPage(page);
    wizard.show();
    QApplication::processEvents();

    EXPECT_GE(wizard.width(), designed);
}

// A wizard as the program's wizards are made: its leaf class carries the
// registration; its page refuses Finish and counts the checks.
class RefusingPage : public CbmpPropertyPageFixedSize
{
public:
    RefusingPage() : CbmpPropertyPageFixedSize(1) {}
    bool validatePage() override
    {
        ++checks;
        return false;
    }
    int checks = 0;
};

class RegisteredTestWizard : public CbmpPropertySheetFixedSize, public RegisteredWizard
{
public:
    RegisteredTestWizard()
        : CbmpPropertySheetFixedSize("Security", &SolidBanner, QSize(400, 300)), RegisteredWizard(this),
          page(new RefusingPage)
    {
        AddPage(page);
    }
    RefusingPage* page;
};

TEST(BannerWizard, TheSessionEndKillsAnOpenWizardWithMinusTwoWithoutItsPageChecks)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    RegisteredTestWizard wizard;
    EXPECT_EQ(registry.popups(), std::vector<RegisteredPopup*>{&wizard});
    vc::test::ModalScript script;
    script.Expect("Security").Run([&](QWidget*) { registry.KillAllPopups(); });

    EXPECT_EQ(wizard.DoModal(), kKilledResult);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.page->checks, 0);
    EXPECT_EQ(registry.size(), 0u);
}

TEST(BannerWizard, AWizardKilledBeforeItOpensEndsWithMinusTwoUnseen)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    RegisteredTestWizard wizard;
    registry.KillAllPopups();
    vc::test::ModalScript nothing_may_open;

    EXPECT_EQ(wizard.DoModal(), kKilledResult);
    EXPECT_FALSE(wizard.isVisible());
}

} // namespace
