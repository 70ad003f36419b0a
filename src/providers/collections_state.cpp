/*
 * Gives new collections a cycling colour, trims typed names, and wraps one collection's lookup in
 * an entry that reruns on each revision.
 */
#include "providers/collections_state.h"

#include "data/repositories/collection_repository.h"

#include <algorithm>

QRgb CollectionPalette::colorFor(qsizetype existing)
{
    // A negative count is treated as 0, and the index wraps around: 9 existing collections gives 9
    // % 8 = 1, the second colour.
    return colors[std::size_t(std::max<qsizetype>(existing, 0)) % colors.size()];
}

std::optional<QString> acceptedCollectionName(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

// The repository is captured by reference and must outlive the entry.
CollectionByIdState::CollectionByIdState(const CollectionRepository& repository, qint64 id,
                                         RevisionCounter& revision)
    : ComputedEntry([&repository, id] { return repository.byId(id); }, revision)
    , m_id(id)
{
}
