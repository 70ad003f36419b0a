#pragma once

#include "core/utils/result.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class AppDatabase;

// What the user opened while searching: one row of `search_preferences` per pair of search word
// and screenshot, whose weight grows by 1.0 with every recording. The search reads the totals per
// screenshot and per category. Database failures come back as the Result's error.
class SearchPersonalizationRepository {
public:
    explicit SearchPersonalizationRepository(AppDatabase& db,
                                             std::function<QDateTime()> clock = {});

    // Credits every token (in order, repeats included: a word given three times adds 3.0) to the
    // screenshot and its category. Nothing is written when `tokens` is empty.
    Status recordOpen(const QString& category, const QStringList& tokens, qint64 screenshotId,
                      const QStringList& tags);

    // Total weight per screenshot id over the given tokens; empty without a statement when
    // `tokens` is empty.
    Result<QHash<qint64, double>> boostsFor(const QStringList& tokens) const;

    // Total weight per lower-cased category over the given tokens, rows without a category left
    // out; empty without a statement when `tokens` is empty.
    Result<QHash<QString, double>> categoryAffinities(const QStringList& tokens) const;

    // Bound parameters per read statement, well below SQLite's limit; longer token lists (a
    // pasted page of text) are read in several statements.
    static constexpr qsizetype maxTokensPerStatement = 500;

private:
    void forEachChunk(const QStringList& tokens,
                      const std::function<void(const QStringList&)>& run) const;
    QString placeholders(qsizetype count) const;

    AppDatabase& m_db;
    std::function<QDateTime()> m_clock;
};
