#pragma once

#include <QString>

// A newer version named by the update manifest. Immutable.
struct UpdateInfo {
    QString version; // trimmed, build suffix kept as published
    QString notes;   // empty when the manifest has none
    QString windows; // the absolute download address

    bool operator==(const UpdateInfo&) const = default;
};
