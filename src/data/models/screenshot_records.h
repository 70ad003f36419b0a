#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Small records returned or taken by ScreenshotRepository.

// The order of a keyword search's hits.
enum class KeywordOrder {
    Relevance, // bm25 over every match, best first
    Newest,    // highest rowid first, no row scored: stops after the limit
};

// One keyword hit: larger score = better match (the negated bm25 rank; 0 in KeywordOrder::Newest).
struct KeywordHit {
    qint64 id = 0;
    double score = 0.0;
    bool operator==(const KeywordHit&) const = default;
};

// A row that still needs its image dimensions read.
struct ScreenshotPath {
    qint64 id = 0;
    QString path;
    bool operator==(const ScreenshotPath&) const = default;
};

// One stored embedding as yielded by ScreenshotRepository::allEmbeddings(). `embedding` views
// SQLite's buffer: it is valid only until the iteration advances; copy (toByteArray) to keep it.
struct EmbeddingRow {
    QByteArrayView embedding;
    qint64 id = 0;
};

struct CategoryCount {
    QString category;
    qint64 count = 0;
    bool operator==(const CategoryCount&) const = default;
};

// What the store knows about one path, for rescans: size in bytes, status name, capture time in
// milliseconds since the epoch.
struct ManifestEntry {
    qint64 size = 0;
    QString status;
    qint64 takenAt = 0;
    bool operator==(const ManifestEntry&) const = default;
};

// Measured dimensions of one row.
struct DimensionsUpdate {
    qint64 id = 0;
    qint64 width = 0;
    qint64 height = 0;
    bool operator==(const DimensionsUpdate&) const = default;
};

// Everything the indexing pipeline saves for one screenshot; the store adds status 'done' and
// the indexing time.
struct IndexResult {
    qint64 id = 0;
    QString contentHash;
    QString ocrText;
    QString title;
    QString summary;
    QStringList tags;
    QString category;
    QString sourceApp;
    QStringList visualHints;
    QString searchMemory;
    QString description;
    // Encoded embedding (1024 bytes); an empty array stores NULL.
    QByteArray embedding;
    qint64 width = 0;
    qint64 height = 0;
};
