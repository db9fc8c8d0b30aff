#pragma once
// A help folder in a temporary folder, with a small page for every topic:
// what a guide opens in tests that do not look at the pages themselves.
#include "support/temp_dir.h"
#include "ui/components/hyperlink/help_pages.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace vc::test {

class HelpPagesFolder
{
public:
    HelpPagesFolder()
    {
        for (const HelpTopic topic : kHelpTopics) {
            QFile page(QDir(path()).filePath(HelpPageName(topic)));
            if (page.open(QIODevice::WriteOnly))
                page.write("<!DOCTYPE html><title>" + HelpPageName(topic).toUtf8() + "</title>\n");
        }
    }
    QString path() const { return QString::fromStdString(dir_.path().string()); }
    QString PagePath(HelpTopic topic) const { return QDir(path()).filePath(HelpPageName(topic)); }

private:
    TempDir dir_;
};

} // namespace vc::test
