#pragma once

#include <QString>

// Indexing state of one screenshot row, stored in `status` by its name.
enum class IndexStatus { pending, processing, done, failed };

inline QString indexStatusName(IndexStatus status)
{
    switch (status) {
    case IndexStatus::pending:
        return QStringLiteral("pending");
    case IndexStatus::processing:
        return QStringLiteral("processing");
    case IndexStatus::done:
        return QStringLiteral("done");
    case IndexStatus::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("pending");
}

// Exact, case-sensitive match of a stored name; anything unknown reads as pending.
inline IndexStatus indexStatusFromName(const QString& name)
{
    if (name == QLatin1String("processing")) {
        return IndexStatus::processing;
    }
    if (name == QLatin1String("done")) {
        return IndexStatus::done;
    }
    if (name == QLatin1String("failed")) {
        return IndexStatus::failed;
    }
    return IndexStatus::pending;
}
