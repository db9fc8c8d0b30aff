#pragma once
// The one way the program opens a web or e-mail link. Every link goes through
// OpenLink - the program's own targets (the About box, the update location)
// directly, links written by other users through OpenLinkAfterAsking, which
// shows the exact target and opens it only on Yes.
//
// The target is checked first (link_target.h): anything but an http, https or
// mailto URL is refused with kOpenLinkNotWebOrMail and nothing is opened. A
// good URL goes to the desktop's link service as one URL - never through a
// command line. Results are those of open_link_result.h. When no program takes
// the link, the opener's reason goes to the trace log.
#include "ui/components/hyperlink/link_opener.h"
#include "ui/components/hyperlink/open_link_result.h"

#include <QString>

class Prompter;
class QWidget;

// The show command for the program that takes the link: a normal window.
constexpr int kOpenLinkShow = 5;

int OpenLink(const QString& target, int show_command, LinkOpener& opener = DefaultLinkOpener());

// Asks "Open this link?" with the target (Yes, No); No answers
// kOpenLinkDeclined. A target that would be refused is refused without asking.
int OpenLinkAfterAsking(QWidget* parent, const QString& target, int show_command, Prompter& prompter,
                        LinkOpener& opener = DefaultLinkOpener());
// The same with the program's message box.
int OpenLinkAfterAsking(QWidget* parent, const QString& target, int show_command);

// "Unable to open hyperlink:" and the reason for a failed result.
QString OpenLinkErrorText(int result);
// The same naming the target: where no program took it, the text says which
// kind of address (its scheme) the desktop has no application for, and shows
// the address.
QString OpenLinkErrorText(int result, const QString& target);
// Shows that text with the warning icon and an OK button.
void ShowOpenLinkError(QWidget* parent, int result, Prompter& prompter);
void ShowOpenLinkError(QWidget* parent, int result);
void ShowOpenLinkError(QWidget* parent, int result, const QString& target, Prompter& prompter);
void ShowOpenLinkError(QWidget* parent, int result, const QString& target);
