/*
 * Gives each ErrorKind a short readable name and prints an Error to QDebug as its message followed
 * by that name in parentheses, so logs show both the text and the category.
 */
#include "core/utils/result.h"

QString errorKindName(ErrorKind kind)
{
    // There is no default label, so compilers that check switches on enum classes warn when an
    // enumerator has no case here.
    switch (kind) {
    case ErrorKind::Database:
        return QStringLiteral("database");
    case ErrorKind::DatabaseBusy:
        return QStringLiteral("database busy");
    case ErrorKind::DiskFull:
        return QStringLiteral("disk full");
    case ErrorKind::DatabaseCorrupt:
        return QStringLiteral("database corrupt");
    case ErrorKind::NewerSchema:
        return QStringLiteral("newer schema");
    case ErrorKind::NotFound:
        return QStringLiteral("not found");
    case ErrorKind::InvalidInput:
        return QStringLiteral("invalid input");
    case ErrorKind::Io:
        return QStringLiteral("input/output");
    case ErrorKind::External:
        return QStringLiteral("external program");
    case ErrorKind::NotConfigured:
        return QStringLiteral("not configured");
    case ErrorKind::Rejected:
        return QStringLiteral("rejected");
    case ErrorKind::Network:
        return QStringLiteral("network");
    case ErrorKind::Timeout:
        return QStringLiteral("time-out");
    case ErrorKind::CredentialStore:
        return QStringLiteral("credential store");
    case ErrorKind::Cancelled:
        return QStringLiteral("cancelled");
    case ErrorKind::Internal:
        // Internal, and any value outside the listed enumerators, leaves the switch and ends at
        // the "internal" return below.
        break;
    }
    return QStringLiteral("internal");
}

QDebug operator<<(QDebug debug, const Error& error)
{
    // The saver restores the stream's quoting and spacing on return, so noquote and nospace do not
    // leak into the caller's later output. Error{NotFound, "No such row"} prints "No such row (not
    // found)".
    const QDebugStateSaver saver(debug);
    debug.noquote().nospace() << error.message << " (" << errorKindName(error.kind) << ')';
    return debug;
}
