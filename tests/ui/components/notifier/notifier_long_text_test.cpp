// The notifier announces texts that carry other users' words ("Document
// created by bob: <the document's name>"): what it keeps and lays out is
// bounded like a label's, whatever the name holds.
#include "ui/components/notifier/taskbar_notifier.h"
#include "ui/components/text/shown_outside_text.h"

#include <QImage>

#include <gtest/gtest.h>

namespace notifier_long_text_test {
namespace {

TEST(NotifierLongText, AnAnnouncementOfAColleaguesLongNameIsKeptWithinTheBound)
{
    const struct
    {
        const char* what;
        QString name;
    } cases[] = {
        {"one line of 8 MiB", QString(8 << 20, u'n')},
        {"a million short lines", QStringLiteral("n\n").repeated(1'000'000)},
        {"many words", QStringLiteral("ab ").repeated(100'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTaskbarNotifier notifier;
        QImage skin(200, 100, QImage::Format_RGB32);
        skin.fill(Qt::white);
        ASSERT_TRUE(notifier.SetSkin(QPixmap::fromImage(skin)));
        notifier.Show(QStringLiteral("Document created by bob: ") + c.name, 1, 2, 0, 0, 10, 60000, 10);
        EXPECT_LE(notifier.text().size(), kMaximumShownOutsideTextLength);
        notifier.Hide();
    }
}

} // namespace
} // namespace notifier_long_text_test
