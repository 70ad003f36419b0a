#pragma once

#include <QDebug>
#include <QString>

#include <type_traits>
#include <utility>
#include <variant>

// What went wrong, coarsely enough for a caller to decide what to do next (retry, stop, show the
// message as it is). The message is the text a user or a log reads.
enum class ErrorKind {
    Database,        // a statement failed; the message carries SQLite's text
    DatabaseBusy,    // another connection held the lock for longer than the busy time-out
    DiskFull,        // the disk (or the database's size limit) is full
    DatabaseCorrupt, // the database file is damaged or not a database
    NewerSchema,     // the library was written by a newer version of the program
    NotFound,        // the row, collection or file asked for does not exist
    InvalidInput,    // the request itself cannot be carried out (a malformed link, an empty key)
    Io,              // a file or folder could not be read or written
    External,        // a helper program failed, stopped or gave an answer that cannot be read
    NotConfigured,   // no cloud backend is configured
    Rejected,        // the backend refused the request; the message is the backend's own
    Network,         // the backend could not be reached or its answer could not be read
    Timeout,         // an overall deadline passed
    CredentialStore, // the credential store (a Secret Service) is missing or refused
    Cancelled,       // the owner of the operation went away before it finished
    Internal,        // a broken assumption inside the program
};

QString errorKindName(ErrorKind kind);

struct Error {
    ErrorKind kind = ErrorKind::Internal;
    QString message;

    bool operator==(const Error&) const = default;
};

QDebug operator<<(QDebug debug, const Error& error);

// A value or a typed error: how everything that can fail across a module boundary reports it,
// so no exception crosses the event loop. An `Error` converts to any Result, which makes passing a
// failure on short: `if (!rows) co_return rows.error();`.
template <typename T> class [[nodiscard]] Result {
public:
    // Default-constructible so that coroutine helpers (QCoro::waitFor) can hold one.
    Result() requires std::is_default_constructible_v<T> : m_state(std::in_place_index<0>) {}
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }
    static Result failure(ErrorKind kind, QString message)
    {
        return Result(Error{kind, std::move(message)});
    }

    // No conversion to bool on purpose: for a Result<std::optional<T>> it would read as "found".
    bool ok() const { return m_state.index() == 0; }

    // Reading the value of a failure is a programming error (std::bad_variant_access).
    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T* operator->() const { return &std::get<0>(m_state); }
    const T& operator*() const& { return std::get<0>(m_state); }
    T valueOr(T fallback) const& { return ok() ? value() : std::move(fallback); }

    // Only meaningful for a failure; a success gives an Internal error with no message.
    const Error& error() const
    {
        static const Error none;
        return ok() ? none : std::get<1>(m_state);
    }
    ErrorKind errorKind() const { return error().kind; }
    const QString& errorMessage() const { return error().message; }

private:
    std::variant<T, Error> m_state;
};

// Success without a value.
struct Done {};
using Status = Result<Done>;
