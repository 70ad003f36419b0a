#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

// One image file found by the watcher or by drop import: its path as the file system reports it,
// its size in bytes and its last-modification time at the moment it was found.
class DiscoveredFile {
public:
    DiscoveredFile() = default;
    DiscoveredFile(QString path, qint64 size, QDateTime modified)
        : m_path(std::move(path))
        , m_size(size)
        , m_modified(std::move(modified))
    {
    }

    const QString& path() const { return m_path; }
    qint64 size() const { return m_size; }
    const QDateTime& modified() const { return m_modified; }

    bool operator==(const DiscoveredFile& other) const
    {
        return m_path == other.m_path && m_size == other.m_size && m_modified == other.m_modified;
    }

    // ".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp"
    static const QStringList& imageExtensions()
    {
        static const QStringList extensions{".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp"};
        return extensions;
    }

    // The extension runs from the last dot of the last path component; a name whose only dot is
    // its first character (".png") has none. Either separator counts, so Windows paths work too.
    static bool isImagePath(const QString& path)
    {
        const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        const qsizetype nameStart = slash + 1;
        const qsizetype dot = path.lastIndexOf(u'.');
        if (dot <= nameStart)
            return false;
        return imageExtensions().contains(path.mid(dot).toLower());
    }

private:
    QString m_path;
    qint64 m_size = 0;
    QDateTime m_modified;
};

Q_DECLARE_METATYPE(DiscoveredFile)
