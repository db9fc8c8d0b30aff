#pragma once
// The desktop's icons for files and folders, in two lists (small and large)
// shared by every user of this class while at least one exists. The icon of a
// file type comes from the icon theme through the MIME database, with the
// generic icon of the type, then the generic file icon, as fallbacks. An
// index, once given, always names the same icon.
#include <QIcon>
#include <QString>

class CSystemImageList
{
public:
    CSystemImageList();
    ~CSystemImageList();
    CSystemImageList(const CSystemImageList&) = delete;
    CSystemImageList& operator=(const CSystemImageList&) = delete;

    // How many users the shared lists have now (0 when they are released).
    static int UseCount();

    // A path ending in "/" is a folder; otherwise a name without a dot stands
    // for files of that extension ("*." + name), a name whose only dot is its
    // first character for "*" + name, any other name for itself.
    int GetIconIndex(const QString& path, bool small, bool open) const;
    QIcon Icon(int index, bool small) const;
    int Count(bool small) const;
};
