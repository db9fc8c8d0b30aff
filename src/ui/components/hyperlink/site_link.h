#pragma once
// The links to the maker's web site (the About box, the last page of the
// first-login wizard): the address the build sets when it is an http or https
// address, otherwise the index of the help pages that ship with the program,
// so that no link leads to a site that does not exist.
#include <QString>

class CHyperLink;

// The link text of the help pages' index.
inline constexpr const char* kHelpLinkText = "Vellumcrest Help";

void PointAtWebSiteOrHelp(CHyperLink& link, const QString& web_address);
