#pragma once

#include "core/utils/result.h"

#include <stdexcept>
#include <utility>

// The value of an operation the test expects to succeed. A failure ends the test function with
// the error's text (QtTest reports the exception), so a fixture never works on a missing value.
template <typename T> T must(Result<T> result)
{
    if (!result.ok()) {
        throw std::runtime_error(
            (errorKindName(result.errorKind()) + QStringLiteral(": ") + result.errorMessage())
                .toStdString());
    }
    return std::move(result).value();
}
