/*
 * Compares folder names by UTF-16 unit after folding A to Z, and folds whole names by the same
 * rule, so two names compare equal exactly when their folded forms are identical.
 */
#include "ui/shell/filter_tree/folder_name_order.h"

#include <algorithm>

namespace {

char16_t Fold(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

} // namespace

int CompareFolderNames(const QString& left, const QString& right)
{
    const qsizetype common = std::min(left.size(), right.size());
    const QChar* a = left.constData();
    const QChar* b = right.constData();
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = Fold(a[i].unicode());
        const char16_t y = Fold(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    // "Ab" against "abc" matches over two units, so the shorter sorts first: -1.
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

QString FoldFolderName(const QString& name)
{
    QString folded = name;
    for (QChar& unit : folded)
        unit = QChar(Fold(unit.unicode()));
    return folded;
}
