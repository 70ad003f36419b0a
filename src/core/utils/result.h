#pragma once

#include <QString>

#include <type_traits>
#include <utility>
#include <variant>

// A value or an error message: how operations report failures that the caller shows to the user
// ("Invalid login credentials") without exceptions crossing the event loop.
template <typename T> class Result {
public:
    // Default-constructible so that coroutine helpers (QCoro::waitFor) can hold one.
    Result() requires std::is_default_constructible_v<T> : m_state(std::in_place_index<0>) {}
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    static Result failure(QString message) { return Result(Error{std::move(message)}); }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T* operator->() const { return &std::get<0>(m_state); }
    QString error() const { return ok() ? QString() : std::get<1>(m_state).message; }

private:
    struct Error {
        QString message;
    };
    explicit Result(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }
    std::variant<T, Error> m_state;
};

// Success without a value.
struct Done {};
using Status = Result<Done>;
