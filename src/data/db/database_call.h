#pragma once

#include "core/utils/result.h"
#include "data/db/database_error.h"

#include <type_traits>

// The database layer throws DatabaseError only inside itself, where a statement cannot go on;
// its public operations hand failures on as values through databaseCall.

// The typed error a database failure stands for (its kind follows DatabaseError::kind()).
Error toError(const DatabaseError& error);

namespace detail {
template <typename T> struct DatabaseResult {
    using type = Result<T>;
};
template <> struct DatabaseResult<void> {
    using type = Status;
};
template <typename T> struct DatabaseResult<Result<T>> {
    using type = Result<T>;
};
} // namespace detail

// Runs `body` and gives its value, or the DatabaseError it threw, as a Result: a void body gives
// a Status, a body that returns a Result itself (to report NotFound and the like) gives that.
template <typename Body>
auto databaseCall(Body&& body) -> typename detail::DatabaseResult<std::invoke_result_t<Body>>::type
{
    using T = std::invoke_result_t<Body>;
    try {
        if constexpr (std::is_void_v<T>) {
            body();
            return Done{};
        } else {
            return body();
        }
    } catch (const DatabaseError& error) {
        return toError(error);
    }
}
