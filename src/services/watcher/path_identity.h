#pragma once

#include <QOperatingSystemVersion>
#include <QString>

// Whether two spellings of a path name the same file, as the file system compares names: Windows
// (and macOS) ignore case, Linux file systems do not, so a-case.png and A-case.png are two files
// there.
enum class PathCase { Sensitive, Insensitive };

inline PathCase platformPathCase()
{
    const auto type = QOperatingSystemVersion::currentType();
    return type == QOperatingSystemVersion::Windows || type == QOperatingSystemVersion::MacOS
               ? PathCase::Insensitive
               : PathCase::Sensitive;
}

// The key under which a path is compared with others: equal keys name the same file.
inline QString pathIdentity(const QString& path, PathCase rule = platformPathCase())
{
    return rule == PathCase::Insensitive ? path.toLower() : path;
}
