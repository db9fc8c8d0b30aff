#pragma once
// Opening one of the program's own pages (its help) through the link opener.
// These are files the program ships, never text from others, so they skip
// the web-and-mail rule of OpenLink: the path is made absolute, must name an
// existing file, and goes to the desktop as one file URL. Results are those
// of open_link_result.h.
#include "ui/components/hyperlink/link_opener.h"
#include "ui/components/hyperlink/open_link_result.h"

#include <QString>

class Prompter;
class QWidget;

// The page is not there; nothing was handed to the desktop.
constexpr int kOpenPageNotFound = 2;

int OpenProgramPage(const QString& path, int show_command, LinkOpener& opener = DefaultLinkOpener());

// "Unable to open hyperlink:", the reason and the page's full path, with the
// warning icon and an OK button.
void ShowOpenPageError(QWidget* parent, int result, const QString& path, Prompter& prompter);
void ShowOpenPageError(QWidget* parent, int result, const QString& path);
