#pragma once

#include <QString>

#include <optional>

// Filter of a library page and its count. The fields combine with AND.
struct LibraryFilter {
    bool favoritesOnly = false;
    // Only members of this collection.
    std::optional<qint64> collectionId;
    // Only this category, compared without regard to case.
    std::optional<QString> category;

    bool operator==(const LibraryFilter&) const = default;
};
