// A palette's colour number: equal colours give one number whatever the
// palettes' identities, any other colour or brush style another, a palette
// changed in place a new one, and a pattern or a gradient none.
#include "ui/components/painting/palette_serial.h"

#include <QLinearGradient>
#include <QPalette>

#include <gtest/gtest.h>

#include <functional>

namespace palette_serial_test {

// Each call builds a palette of its own, so two results have equal colours but separate
// identities.
QPalette Tinted()
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(0x20, 0x50, 0x40));
    palette.setColor(QPalette::Text, QColor(0xf0, 0xe0, 0x80));
    return palette;
}

QLinearGradient Gradient()
{
    QLinearGradient gradient(0, 0, 10, 0);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, Qt::black);
    return gradient;
}

// What the number must be after the change: the one Tinted() has, a different one that is not 0,
// or 0 for a palette that gets no number.
enum class Number {
    kSame,
    kAnother,
    kNone,
};

TEST(PaletteColoursSerial, TellsPalettesApartByTheirColours)
{
    struct Case
    {
        const char* what;
        std::function<void(QPalette&)> change;
        Number number;
    };
    // Every colour group counts, not just the current one: switching the current group keeps the
    // number, while changing one Disabled colour gives another.
    const Case cases[] = {
        {"nothing", [](QPalette&) {}, Number::kSame},
        {"another current group", [](QPalette& p) { p.setCurrentColorGroup(QPalette::Inactive); },
         Number::kSame},
        {"the same colour set again",
         [](QPalette& p) { p.setColor(QPalette::Base, QColor(0x20, 0x50, 0x40)); }, Number::kSame},
        {"another text colour", [](QPalette& p) { p.setColor(QPalette::Text, Qt::red); }, Number::kAnother},
        {"another disabled colour",
         [](QPalette& p) { p.setColor(QPalette::Disabled, QPalette::Highlight, Qt::blue); },
         Number::kAnother},
        {"no brush where a colour was",
         [](QPalette& p) { p.setBrush(QPalette::Window, QBrush(Qt::NoBrush)); }, Number::kAnother},
        {"a pattern in the same colour",
         [](QPalette& p) { p.setBrush(QPalette::Base, QBrush(QColor(0x20, 0x50, 0x40), Qt::Dense4Pattern)); },
         Number::kNone},
        {"a gradient", [](QPalette& p) { p.setBrush(QPalette::Base, Gradient()); }, Number::kNone},
    };
    const quint64 tinted = PaletteColoursSerial(Tinted());
    // 0 means no number. If the starting palette had none, the kSame and kNone cases could not be
    // told apart.
    ASSERT_NE(tinted, 0u);
    for (const Case& c : cases) {
        // Made apart from the first, then changed in place once numbered.
        QPalette palette = Tinted();
        // A precondition: with different cache keys, the equal numbers below can only come from
        // equal colours.
        ASSERT_NE(palette.cacheKey(), Tinted().cacheKey());
        // Asking before the change matters: a number remembered for this palette must not be given
        // again once its colours differ.
        EXPECT_EQ(PaletteColoursSerial(palette), tinted) << c.what;
        c.change(palette);
        const quint64 serial = PaletteColoursSerial(palette);
        switch (c.number) {
        case Number::kSame:
            EXPECT_EQ(serial, tinted) << c.what;
            break;
        case Number::kAnother:
            EXPECT_NE(serial, tinted) << c.what;
            // 0 also differs from the first number, so the line above would let a lost number
            // pass.
            EXPECT_NE(serial, 0u) << c.what;
            break;
        case Number::kNone:
            EXPECT_EQ(serial, 0u) << c.what;
            break;
        }
    }
}

} // namespace palette_serial_test
