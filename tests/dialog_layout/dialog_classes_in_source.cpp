/*
 * Finds dialog classes by matching text instead of parsing C++. One pass over the .h and .cpp
 * files gathers the names that each class or alias mentions as its bases. Aliases are then folded
 * in, the set of dialogs grows from the root classes until it stops changing, and those that serve
 * as bases are dropped. The files must all be read first, because a class may come before its
 * base. Names are compared without their namespaces, so equal names in two namespaces share one
 * entry.
 */
#include "dialog_layout/dialog_classes_in_source.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <vector>

namespace vc::test {

namespace {

const QStringList kDialogRoots = {
    QStringLiteral("QDialog"),       QStringLiteral("QWizard"),      QStringLiteral("QWizardPage"),
    QStringLiteral("QMessageBox"),   QStringLiteral("QFileDialog"),  QStringLiteral("Dialog"),
    QStringLiteral("PropertySheet"), QStringLiteral("PropertyPage"),
};

// The names a base list or an alias's target mentions: "public vc::Base<Dialog>"
// mentions Base and Dialog.
QStringList NamesIn(const QString& text)
{
    static const QRegularExpression name(QStringLiteral("[A-Za-z_]\\w*"));
    static const QStringList ignored = {QStringLiteral("public"), QStringLiteral("private"),
                                        QStringLiteral("protected"), QStringLiteral("virtual")};
    QStringList names;
    // Namespace names are kept too: "public vc::Base" gives vc and Base. An extra name matters
    // only if it is also the name of a dialog.
    for (const QRegularExpressionMatch& match : name.globalMatch(text)) {
        if (!ignored.contains(match.captured()))
            names << match.captured();
    }
    return names;
}

QString WithoutComments(QString text)
{
    static const QRegularExpression line_comment(QStringLiteral("//[^\\n]*"));
    static const QRegularExpression block_comment(QStringLiteral("/\\*.*?\\*/"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    return text.remove(block_comment).remove(line_comment);
}

} // namespace

std::set<std::string> DialogClassesInSource(const QString& source_folder)
{
    static const QRegularExpression declaration(
        QStringLiteral("\\b(?:class|struct)\\s+(\\w+)(?:\\s+final)?\\s*:([^{;]*)\\{"));
    // An alias of a class or of a template of the source: "using X = Y<Dialog>;".
    static const QRegularExpression alias(
        QStringLiteral("\\busing\\s+(\\w+)\\s*=\\s*(?:\\w+::)*(\\w+)\\s*(?:<([^;]*)>)?\\s*;"));
    // What each class or alias names as its bases.
    std::map<QString, QStringList> bases;
    std::map<QString, QStringList> aliases;
    QDirIterator files(source_folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = WithoutComments(QString::fromUtf8(file.readAll()));
        for (const QRegularExpressionMatch& match : declaration.globalMatch(text))
            bases[match.captured(1)] << NamesIn(match.captured(2));
        for (const QRegularExpressionMatch& match : alias.globalMatch(text))
            aliases[match.captured(1)] << match.captured(2) << NamesIn(match.captured(3));
    }
    // The front name is the alias's own target, stored before its template arguments. "using List
    // = std::vector<Dialog>;" is passed over, because vector is neither a root nor a class found
    // with bases, although Dialog is mentioned.
    for (const auto& [name, named] : aliases) {
        if (bases.count(named.front()) != 0 || kDialogRoots.contains(named.front()))
            bases[name] << named;
    }
    std::set<QString> dialogs(kDialogRoots.begin(), kDialogRoots.end());
    // The map runs in name order, not in order of derivation. If A derives from B and B from
    // QDialog, the first pass adds only B, the second adds A, and a third finds nothing new and
    // ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, named] : bases) {
            if (dialogs.count(name) != 0)
                continue;
            for (const QString& base : named) {
                if (dialogs.count(base) != 0) {
                    dialogs.insert(name);
                    grew = true;
                    break;
                }
            }
        }
    }
    std::set<QString> used_as_base;
    for (const auto& [name, named] : bases) {
        // Only dialogs count here, so being mentioned by an unrelated class does not remove a
        // dialog from the result.
        if (dialogs.count(name) != 0)
            used_as_base.insert(named.begin(), named.end());
    }
    std::set<std::string> leaves;
    for (const QString& name : dialogs) {
        // Requiring an entry in bases leaves out roots such as QDialog when the source gives them
        // no base list.
        if (bases.count(name) != 0 && used_as_base.count(name) == 0)
            leaves.insert(name.toStdString());
    }
    return leaves;
}

} // namespace vc::test
