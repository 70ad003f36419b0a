#pragma once

#include "data/models/collection.h"
#include "providers/library_state.h"

#include <QRgb>
#include <QString>

#include <array>
#include <optional>

class CollectionRepository;

// The colours new collections take in turn: blue, navy, teal, violet, pink, amber, green, slate.
namespace CollectionPalette {
inline constexpr std::array<QRgb, 8> colors = {0xFF3B82F6, 0xFF1E3A8A, 0xFF0D9488, 0xFF8B5CF6,
                                               0xFFEC4899, 0xFFF59E0B, 0xFF10B981, 0xFF64748B};
// The colour of a new collection while `existing` collections exist.
QRgb colorFor(qsizetype existing);
} // namespace CollectionPalette

// A name as the user typed it, trimmed; none when nothing is left (such a name is ignored).
std::optional<QString> acceptedCollectionName(const QString& typed);

// collectionByIdProvider(id): one collection as the store has it, or none, read again whenever
// the collections revision moves.
class CollectionByIdState : public ComputedEntry<std::optional<Collection>> {
public:
    CollectionByIdState(const CollectionRepository& repository, qint64 id,
                        RevisionCounter& revision);

    qint64 id() const { return m_id; }

private:
    qint64 m_id;
};
