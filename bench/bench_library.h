/*
 * Builds benchmark libraries and keeps them between runs. libraryTemplate reuses a database that
 * already holds exactly the requested number of rows; otherwise it calls generate, which deletes
 * the file and refills it in one transaction. Row text comes from Words, and each row's search
 * text is embedded with the local hashing embedding service. The seed depends only on the row
 * count, so regenerating a library of the same size gives the same rows.
 */
#pragma once

// Generated libraries for the benchmarks that open a whole library: rows shaped like an indexed
// library (about 2 KB of text before the embedding, dimensions set), kept between runs.

#include "data/db/app_database.h"
#include "data/db/sql_statement.h"
#include "services/search/local_hashing_embedding_service.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace bench {

inline constexpr int kWordsPerOcr = 150;

// A fixed vocabulary of made-up words with a skewed pick, so that texts have common and rare
// words like real screen text.
class Words {
public:
    explicit Words(std::mt19937& rng)
        : m_rng(rng)
    {
        static const char* syllables[] = {"ka",  "lo",  "mi",  "ne",  "ru",  "ta",  "vo",  "zi",
                                          "bel", "dor", "fen", "gar", "hul", "jin", "pex", "sol"};
        std::uniform_int_distribution<int> pick(0, 15);
        for (int i = 0; i < 4000; ++i) {
            QString word;
            // Words take 2, 3 or 4 syllables in turn, following i % 3.
            for (int s = 2 + i % 3; s > 0; --s)
                word += QLatin1String(syllables[pick(rng)]);
            m_vocabulary.append(word);
        }
    }

    QString next()
    {
        // Rank r is picked with a weight of about 1/r.
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // The exponent is uniform, so the pick is log-uniform over 1 to 4000. For example, u = 0
        // gives rank 0, u = 0.5 gives 4000^0.5 ≈ 63, so rank 62, and u close to 1 gives a rank
        // close to 3999. The clamp keeps rounding inside the list.
        const int rank = int(std::pow(double(m_vocabulary.size()), u(m_rng))) - 1;
        return m_vocabulary.at(std::clamp<int>(rank, 0, int(m_vocabulary.size()) - 1));
    }

    QString sentence(int count)
    {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words.append(next());
        return words.join(QLatin1Char(' '));
    }

private:
    std::mt19937& m_rng;
    QStringList m_vocabulary;
};

inline void generate(const QString& folder, int count)
{
    // Deleting the old file first means a library that failed the size check is rebuilt from
    // scratch rather than appended to.
    QFile::remove(folder + QStringLiteral("/lorimek.db"));
    auto db = AppDatabase::open(folder);
    std::mt19937 rng(20251216u + unsigned(count));
    Words words(rng);
    LocalHashingEmbeddingService embeddings;
    const qint64 now = QDateTime(QDate(2025, 12, 1), QTime(12, 0)).toMSecsSinceEpoch();
    // One transaction and one prepared statement, reset after each row, keep the bulk insert fast.
    db->execute("BEGIN");
    SqlStatement insert = db->prepare(
        "INSERT INTO screenshots (path, file_name, folder, file_size, content_hash, taken_at, "
        "indexed_at, ocr_text, title, summary, tags, category, is_favorite, status, embedding, "
        "source_app, visual_hints, search_memory, description, width, height) "
        "VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, ?, '[]', 'Other', 0, 'done', ?, 'Browser', '[]', ?, "
        "?, 1920, 1080)");
    for (int i = 0; i < count; ++i) {
        const QString folderPath = QStringLiteral("/home/user/Pictures/Screenshots");
        const QString fileName = QStringLiteral("Screenshot %1.png").arg(i);
        const QString ocr = words.sentence(kWordsPerOcr);
        const QString title = words.sentence(4);
        const QString summary = words.sentence(20);
        // The same text feeds both the embedding and the search_memory column.
        const QString memory = QStringList{title, title, summary, fileName, ocr}.join('\n');
        // Rows are one minute apart, counting back from a fixed time; indexed_at is one second
        // after taken_at.
        const qint64 takenAt = now - qint64(i) * 60000;
        insert.bindAll(folderPath + QLatin1Char('/') + fileName, fileName, folderPath,
                       qint64(100000 + i), takenAt, takenAt + 1000, ocr, title, summary);
        // bindAll fills the first nine placeholders in order. Positions 10 to 12 are the
        // embedding, search_memory and description placeholders.
        insert.bindBlob(10, EmbeddingService::encode(embeddings.embed(memory)));
        insert.bind(11, memory);
        insert.bind(12, summary);
        insert.execute();
        insert.reset();
    }
    db->execute("COMMIT");
    db->dispose();
}

// The database file of a generated library of `size` rows under `dir`, made when missing.
inline QString libraryTemplate(const QString& dir, int size)
{
    const QString folder = dir + QStringLiteral("/library-%1/db").arg(size);
    QDir().mkpath(folder);
    bool ready = false;
    if (QFile::exists(folder + QStringLiteral("/lorimek.db"))) {
        auto db = AppDatabase::open(folder);
        // Only an exact row count counts as ready.
        ready = db->queryInt("SELECT COUNT(*) FROM screenshots") == size;
        db->dispose();
    }
    if (!ready) {
        QElapsedTimer t;
        t.start();
        std::printf("generating %d screenshots…\n", size);
        std::fflush(stdout);
        generate(folder, size);
        std::printf("  done in %.1f s\n", t.elapsed() / 1000.0);
    }
    return folder + QStringLiteral("/lorimek.db");
}

} // namespace bench
