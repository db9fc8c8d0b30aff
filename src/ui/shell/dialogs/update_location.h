#pragma once
// Opening the update location a server announces. The location is the
// server's text, so it is outside input: only a web page (http or https)
// opens, and only after the user said Yes to the exact target; a file path,
// a program, a mail address or any other scheme is refused with the link
// error's reason (kOpenLinkNotWebOrMail) and nothing is asked or opened.
#include <QString>

class LinkOpener;
class Prompter;
class QWidget;

// The results of open_link_result.h: opened, declined (No) or refused.
int OpenUpdateLocation(QWidget* parent, const QString& location, Prompter& prompter, LinkOpener& opener);
