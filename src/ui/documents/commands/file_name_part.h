#pragma once
// The file name of a native path: the text after the last "/", the whole
// text when there is none, empty for a path that ends with "/".
#include <QString>

QString GetFileNamePart(const QString& path);
