#include "data/db/database_call.h"

Error toError(const DatabaseError& error)
{
    // The kinds a caller reacts to carry the engine's own text ("database or disk is full"); a
    // plain failure keeps the statement too, for the log.
    switch (error.kind()) {
    case DatabaseError::Kind::DiskFull:
        return Error{ErrorKind::DiskFull, error.reason()};
    case DatabaseError::Kind::Busy:
        return Error{ErrorKind::DatabaseBusy, error.reason()};
    case DatabaseError::Kind::Corrupt:
        return Error{ErrorKind::DatabaseCorrupt, error.reason()};
    case DatabaseError::Kind::NewerSchema:
        return Error{ErrorKind::NewerSchema, error.reason()};
    case DatabaseError::Kind::Other:
        break;
    }
    return Error{ErrorKind::Database, error.message()};
}
