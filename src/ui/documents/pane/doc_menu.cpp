/*
 * Builds the row menu as a tree of nested descriptions: one outer popup holding commands and
 * separators, with a second popup as its last entry. No state is kept and nothing is enabled or
 * run here; each call returns a new tree by value, and kDocumentRowMenu reaches the function
 * through its address. An entry is tied to its behaviour by the numeric id alone, which the main
 * window's command shares.
 */
#include "ui/documents/pane/doc_menu.h"

namespace vc::documents {

// Keep this a plain function without parameters, because kDocumentRowMenu stores its address in a
// constant. An entry's text and place may change on their own, but a changed id makes the entry
// stand for another command.
MenuDescription DocumentMenuItems()
{
    // QStringLiteral accepts only a literal, so it suits the popup titles but not this parameter;
    // the labels are converted from UTF-8 at run time instead.
    auto item = [](const char* text, std::uint32_t id) { return MenuCommand(QString::fromUtf8(text), id); };
    // The & marks the letter that picks an entry from the keyboard. Within each popup a letter is
    // used once, so a new entry needs a free one: "Cop&y..." takes y because c already belongs to
    // "Send Email Notifi&cation...". The inner popup has its own set, which is why D can serve
    // both "&Delete" and "Restore &Deleted Document". Separators stand only between entries, so
    // removing a whole group means removing one of its separators too.
    return {MenuPopup(QStringLiteral("Document"), {
                                                      item("&Edit", 32788),
                                                      item("&View", 32785),
                                                      item("&Work with Latest Version", 32802),
                                                      MenuSeparator(),
                                                      item("Check &Out", 32790),
                                                      item("Check &In", 32791),
                                                      item("&Undo Check Out", 32787),
                                                      MenuSeparator(),
                                                      item("&Jump to Folder", 32873),
                                                      MenuSeparator(),
                                                      item("Send Email Notifi&cation...", 32815),
                                                      MenuSeparator(),
                                                      item("&Properties...", 32795),
                                                      item("&Sharing...", 32822),
                                                      item("Ve&rsions...", 32824),
                                                      item("&Audit...", 32823),
                                                      MenuSeparator(),
                                                      item("&Notes...", 32825),
                                                      item("&Tasks...", 32826),
                                                      MenuSeparator(),
                                                      item("&Flag...", 32839),
                                                      item("Mar&k as Read", 32805),
                                                      MenuSeparator(),
                                                      item("Down&load", 32809),
                                                      MenuSeparator(),
                                                      item("&Move...", 32776),
                                                      item("Cop&y...", 32889),
                                                      MenuSeparator(),
                                                      item("&Delete", 32852),
                                                      MenuSeparator(),
                                                      MenuPopup(QStringLiteral("More"),
                                                                {
                                                                    item("Compare Chan&ges", 32909),
                                                                    MenuSeparator(),
                                                                    item("Restore &Deleted Document", 32897),
                                                                    MenuSeparator(),
                                                                    item("O&verride Check Out", 32865),
                                                                    item("&Lock Information", 32828),
                                                                    MenuSeparator(),
                                                                    item("&Remove Local Copy", 32867),
                                                                    MenuSeparator(),
                                                                    item("E&xport...", 32807),
                                                                    item("Export to O&ffice...", 32777),
                                                                    item("&Archive...", 32808),
                                                                    item("E&mail...", 32781),
                                                                }),
                                                  })};
}

} // namespace vc::documents
