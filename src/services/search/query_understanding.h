#pragma once

#include "data/models/understood_query.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Turns a search text into everything the hybrid search needs. Pure: the same text and time give
// the same result. The recording of opened results uses it too, so both see the same words.
class QueryUnderstanding {
public:
    struct Intent {
        QString phrase;
        QString category;
    };
    struct Expansion {
        QString word;
        QStringList adds;
    };

    // Relative to the current local time.
    static UnderstoodQuery understand(const QString& raw);
    // Relative to `now` (local), for callers with their own clock.
    static UnderstoodQuery understand(const QString& raw, const QDateTime& now);

    // The intent phrases, longest first, equal lengths in table order.
    static const QList<Intent>& intents();
    // The category of the first intent phrase contained in `lowerText`, if any.
    static std::optional<QString> inferCategory(const QString& lowerText);
    // Direct expansions, looked up by exact word.
    static const QList<Expansion>& expansions();

    // The distilled words, then the proper nouns, then for each of them (in that order) its
    // direct expansion and every concept group it belongs to; each word once, in order of first
    // addition, joined with single spaces.
    static QString _expandQueryTerms(const QString& distilled, const QStringList& properNouns);
};
