/*
 * Looks up theme icons for files and folders and hands them out by index. The first
 * CSystemImageList creates the shared lists and the last one to go releases them, so an index is
 * good only while some owner exists. GetIconIndex turns a path into a key and an icon, and IndexOf
 * stores the icon under that key; Icon reads it back. Small and large lists number their icons
 * separately, so the same size flag has to go to both calls.
 */
#include "ui/components/images/system_image_list.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <QHash>
#include <QMimeDatabase>

#include <memory>
#include <vector>

namespace {

// Icons by the theme name they were resolved from, in the order first asked for.
struct SharedIconList
{
    std::vector<QIcon> icons;
    QHash<QString, int> index_by_name;

    int IndexOf(const QString& key, const QIcon& icon)
    {
        const auto found = index_by_name.constFind(key);
        if (found != index_by_name.constEnd())
            return *found;
        // Icons are only added at the end, which keeps the indexes given earlier valid.
        icons.push_back(icon);
        const int index = static_cast<int>(icons.size()) - 1;
        index_by_name.insert(key, index);
        return index;
    }
};

struct SharedLists
{
    SharedIconList small;
    SharedIconList large;
};

int use_count = 0;
std::unique_ptr<SharedLists> shared_lists;

SharedIconList& ListFor(bool small)
{
    if (shared_lists == nullptr)
        VC_FATAL_TEXT("CSystemImageList", "the shared icon lists are used without an owner");
    return small ? shared_lists->small : shared_lists->large;
}

QIcon GenericFileIcon()
{
    return QIcon::fromTheme(QStringLiteral("text-x-generic"), QIcon::fromTheme(QStringLiteral("unknown")));
}

} // namespace

CSystemImageList::CSystemImageList()
{
    if (use_count++ == 0)
        shared_lists = std::make_unique<SharedLists>();
}

CSystemImageList::~CSystemImageList()
{
    if (--use_count == 0)
        shared_lists.reset();
}

int CSystemImageList::UseCount()
{
    return use_count;
}

int CSystemImageList::GetIconIndex(const QString& path, bool small, bool open) const
{
    SharedIconList& list = ListFor(small);
    if (path.endsWith(QLatin1Char('/'))) {
        const QString name = open ? QStringLiteral("folder-open") : QStringLiteral("folder");
        return list.IndexOf(QStringLiteral("folder:") + name,
                            QIcon::fromTheme(name, QIcon::fromTheme("folder")));
    }
    // "doc" and ".doc" both become "*.doc", while "a.doc" and ".tar.gz" stay as they are.
    QString name = path;
    if (!name.contains(QLatin1Char('.')))
        name = QStringLiteral("*.") + name;
    else if (name.lastIndexOf(QLatin1Char('.')) == 0)
        name = QStringLiteral("*") + name;
    static const QMimeDatabase database;
    // Matches by name alone, so the file need not exist and is not read.
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QIcon icon =
        QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), GenericFileIcon()));
    // The key is the MIME type and not the extension, so extensions of one type, such as "jpg" and
    // "jpeg", share an index.
    return list.IndexOf(QStringLiteral("type:") + type.name(), icon);
}

QIcon CSystemImageList::Icon(int index, bool small) const
{
    const SharedIconList& list = ListFor(small);
    if (index < 0 || index >= static_cast<int>(list.icons.size()))
        return {};
    return list.icons[static_cast<std::size_t>(index)];
}

int CSystemImageList::Count(bool small) const
{
    return static_cast<int>(ListFor(small).icons.size());
}
