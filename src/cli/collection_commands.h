#pragma once

#include "core/utils/result.h"

#include <QStringList>
#include <QTextStream>

#include <optional>

class AppCore;
class Collection;

// lorimek-cli's collection and favourite commands over the same stores as the application.
// Each takes the words after its name and gives the exit code (0 success, 1 runtime error,
// 2 usage error).
class CollectionCommands {
public:
    CollectionCommands(AppCore& core, QTextStream& out, QTextStream& err);

    // collections [--json] | create NAME | rename ID NAME | delete ID | add ID SHOT... |
    // remove ID SHOT...
    int collections(const QStringList& arguments);
    // favorite SHOT on|off
    int favorite(const QStringList& arguments);

private:
    int list(QStringList arguments);
    int create(const QStringList& arguments);
    int rename(const QStringList& arguments);
    int remove(const QStringList& arguments);
    int changeMembers(const QStringList& arguments, bool add);

    // The collection named by `word`, or the exit code of the error already reported.
    std::optional<Collection> existingCollection(const QString& word, int* exitCode);
    // Every SHOT resolved to an id, or the exit code of the first that is not in the library.
    std::optional<QList<qint64>> resolveShots(const QStringList& shots, int* exitCode);

    int usage(const QString& message);
    int failure(const QString& message);
    // The exit code of a write: success, or its failure reported.
    int finish(const Status& status);

    AppCore& m_core;
    QTextStream& m_out;
    QTextStream& m_err;
};
