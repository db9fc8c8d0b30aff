/*
 * Opens a page file through the link opener and reports failures in the link error wording. It
 * bypasses ParseLinkTarget, which would refuse a file URL, so callers must pass only the program's
 * own paths.
 */
#include "ui/components/hyperlink/open_page.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/hyperlink/open_link.h"
#include "ui/components/ports/prompter.h"

#include <QFileInfo>
#include <QUrl>

int OpenProgramPage(const QString& path, int show_command, LinkOpener& opener)
{
    const QFileInfo page(path);
    // A folder fails isFile as well, so it is reported as not found and not opened in a file
    // manager.
    if (path.isEmpty() || !page.isFile()) {
        LogMessageFormat("OpenProgramPage: the page %s is not there", path.toUtf8().constData());
        return kOpenPageNotFound;
    }
    // A relative path is resolved against the current directory, because a file URL needs a full
    // path.
    if (opener.Open(QUrl::fromLocalFile(page.absoluteFilePath()), show_command))
        return kOpenLinkOpened;
    LogMessageFormat("OpenProgramPage: no program took the page %s", path.toUtf8().constData());
    return kOpenLinkNoProgram;
}

void ShowOpenPageError(QWidget* parent, int result, const QString& path, Prompter& prompter)
{
    // The overload without a target is used, since a path is no web or mail address.
    const QString text =
        OpenLinkErrorText(result) + QStringLiteral("\n\n") + QFileInfo(path).absoluteFilePath();
    prompter.Prompt(parent, text, QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
}

void ShowOpenPageError(QWidget* parent, int result, const QString& path)
{
    MessageBoxPrompter prompter;
    ShowOpenPageError(parent, result, path, prompter);
}
