/*
 * Tells whether a scan speaks for a path: under a listed root, under no skipped folder, both
 * compared by one key.
 */
#include "services/watcher/folder_scan.h"

bool FolderScan::covers(const QString& path, PathCase rule) const
{
    // Windows takes either separator.
    const auto normalized = [rule](const QString& text) {
        QString key = pathIdentity(text, rule);
        if (rule == PathCase::Insensitive) {
            key.replace(u'\\', u'/');
        }
        return key;
    };
    const QString key = normalized(path);
    const auto under = [&key, &normalized](const QString& folder) {
        QString prefix = normalized(folder);
        // The slash keeps /a/shots from covering /a/shots2/x.png.
        if (!prefix.endsWith(u'/')) {
            prefix += u'/';
        }
        return key.startsWith(prefix);
    };
    for (const SkippedFolder& folder : skipped) {
        if (under(folder.path)) {
            return false;
        }
    }
    for (const QString& root : listedRoots) {
        if (under(root)) {
            return true;
        }
    }
    return false;
}
