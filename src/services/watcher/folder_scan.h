#pragma once

#include "data/models/discovered_file.h"
#include "services/watcher/path_identity.h"

#include <QList>
#include <QString>
#include <QStringList>

// A folder that could not be listed (or not completely), and the file system's reason.
struct SkippedFolder {
    QString path;
    QString reason;

    // "Skipped the folder /home/me/Shots/private: Permission denied"
    QString message() const
    {
        return QStringLiteral("Skipped the folder %1: %2").arg(path, reason);
    }
    bool operator==(const SkippedFolder&) const = default;
};

// What one scan of a set of folders found.
struct FolderScan {
    // Every image file, in listing order, each file once.
    QList<DiscoveredFile> files;
    // Folders below which the listing failed; what lies under them is unknown.
    QList<SkippedFolder> skipped;
    // The given folders that exist and were listed.
    QStringList listedRoots;

    // Whether the scan looked everywhere `path` could be: under a listed folder and under no
    // skipped one. Only then does its absence from `files` say anything.
    bool covers(const QString& path, PathCase rule = platformPathCase()) const;
};
