/*
 * Opens links, asks the user first where wanted, and words the messages for failures. OpenLink
 * checks the target, hands the parsed URL to the opener and reduces the outcome to a result code.
 * OpenLinkAfterAsking puts a question in front of that same path. The error functions turn a code
 * back into text, and the overloads without a prompter use one shared message box prompter.
 */
#include "ui/components/hyperlink/open_link.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/hyperlink/link_target.h"
#include "ui/components/ports/prompter.h"

namespace {

const QString kCaption = QStringLiteral("Vellumcrest");

Prompter& MessageBoxes()
{
    static MessageBoxPrompter prompter;
    return prompter;
}

// The reasons of the link error message, by result.
QString ReasonOf(int result)
{
    // OpenLink itself fails with 1 (not web or mail) or 31 (no program); 2 also comes from
    // OpenProgramPage, whose error message takes its reason from here.
    switch (result) {
    case 0:
        return QStringLiteral("The operating system is out\nof memory or resources.");
    case kOpenLinkNotWebOrMail:
        return QStringLiteral("Only web (http, https) and e-mail (mailto) links can be opened.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. ");
    case 27:
        return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE transactions\n"
                              "were being processed.");
    case kOpenLinkNoProgram:
        return QStringLiteral("There is no application on this desktop for this kind of address.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    // kOpenLinkDeclined has no text of its own and would read "Unknown Error (-1) occurred.", so
    // callers must sort it out before showing an error.
    default:
        return QStringLiteral("Unknown Error (%1) occurred.").arg(result);
    }
}

// The kind of an address as a person knows it, by its scheme.
QString KindOf(const QString& scheme)
{
    // Expects the scheme in lower case: "https" gives "web (https)", and a scheme not known here
    // is returned as it is.
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
        return QStringLiteral("web (%1)").arg(scheme);
    if (scheme == QStringLiteral("mailto"))
        return QStringLiteral("e-mail (mailto)");
    return scheme;
}

} // namespace

int OpenLink(const QString& target, int show_command, LinkOpener& opener)
{
    QUrl url;
    // A refused target never reaches the opener; ParseLinkTarget's own reason is dropped here and
    // the caller sees only the code.
    if (!ParseLinkTarget(target, &url))
        return kOpenLinkNotWebOrMail;
    const LaunchOutcome outcome = opener.OpenAddress(url, show_command);
    if (outcome.opened())
        return kOpenLinkOpened;
    // The scheme only: the rest of an address can be another user's text.
    LogMessageFormat("OpenLink: no application took the %s address - %s", url.scheme().toUtf8().constData(),
                     outcome.reason.toUtf8().constData());
    return kOpenLinkNoProgram;
}

int OpenLinkAfterAsking(QWidget* parent, const QString& target, int show_command, Prompter& prompter,
                        LinkOpener& opener)
{
    QUrl url;
    // Parsed before the question, so the user is never asked about a link that would be refused
    // anyway. The URL is not used further: the question shows the target as written, and OpenLink
    // parses the same string again.
    if (!ParseLinkTarget(target, &url))
        return kOpenLinkNotWebOrMail;
    const QString question = QStringLiteral("Open this link?\n\n%1").arg(target);
    // Anything but Yes counts as declined, so an answer added to PromptAnswer later would not open
    // the link.
    if (prompter.Prompt(parent, question, kCaption, PromptIcon::Question, PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return kOpenLinkDeclined;
    return OpenLink(target, show_command, opener);
}

int OpenLinkAfterAsking(QWidget* parent, const QString& target, int show_command)
{
    // The opener is left to its default argument, which is evaluated at each call, so a
    // ScopedDefaultLinkOpener in force is respected here too.
    return OpenLinkAfterAsking(parent, target, show_command, MessageBoxes());
}

QString OpenLinkErrorText(int result)
{
    return QStringLiteral("Unable to open hyperlink:\n\n") + ReasonOf(result);
}

QString OpenLinkErrorText(int result, const QString& target)
{
    QUrl url;
    // The longer text needs a scheme to name, so the target is parsed again. Other results, or a
    // target that does not parse, get the general text without the address.
    if (result != kOpenLinkNoProgram || !ParseLinkTarget(target, &url))
        return OpenLinkErrorText(result);
    // Both values go in through one arg call, which replaces the markers in a single pass, so
    // percent escapes in the target such as "%20" are not taken for markers.
    return QStringLiteral("Unable to open hyperlink:\n\nThere is no application on this desktop for %1 "
                          "addresses, so this address could not be opened:\n\n%2")
        .arg(KindOf(url.scheme().toLower()), target);
}

void ShowOpenLinkError(QWidget* parent, int result, const QString& target, Prompter& prompter)
{
    prompter.Prompt(parent, OpenLinkErrorText(result, target), kCaption, PromptIcon::Warning,
                    PromptButtons::Ok);
}

void ShowOpenLinkError(QWidget* parent, int result, const QString& target)
{
    ShowOpenLinkError(parent, result, target, MessageBoxes());
}

void ShowOpenLinkError(QWidget* parent, int result, Prompter& prompter)
{
    // For callers without a target at hand: a missing program is then reported without naming the
    // kind of address.
    prompter.Prompt(parent, OpenLinkErrorText(result), kCaption, PromptIcon::Warning, PromptButtons::Ok);
}

void ShowOpenLinkError(QWidget* parent, int result)
{
    ShowOpenLinkError(parent, result, MessageBoxes());
}
