#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Parses the backend's time stamps: ISO 8601 / RFC 3339 with any number of fraction digits, a
// "Z" or numeric offset (also the short "+00" form) and a space or "T" between date and time.
// None when the text is not such a time.
std::optional<QDateTime> parseBackendTime(const QString& text);
