// One search end to end on generated libraries of 10,000 and 100,000 screenshots, beside the
// time of its main parts: the full-text query alone, topK alone and the fetch of 300 records.
// Release build only; prints medians and 95th percentiles in milliseconds.
//
//   bench_search [--sizes 10000,100000] [--dir DIR]

#include "data/db/app_database.h"
#include "data/db/sql_statement.h"
#include "data/repositories/screenshot_repository.h"
#include "data/repositories/search_personalization_repository.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/query_understanding.h"
#include "services/search/search_service.h"
#include "services/search/vector_index.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

const QStringList kCommon{
    "account",   "add",      "address",      "amount",    "app",      "apply",     "back",
    "balance",   "billing",  "button",       "cancel",    "card",     "cart",      "change",
    "chat",      "checkout", "click",        "close",     "code",     "comment",   "confirm",
    "contact",   "continue", "copy",         "create",    "customer", "dashboard", "data",
    "date",      "delete",   "delivery",     "details",   "download", "draft",     "edit",
    "email",     "error",    "event",        "export",    "file",     "filter",    "folder",
    "follow",    "help",     "history",      "home",      "image",    "import",    "inbox",
    "item",      "language", "like",         "link",      "list",     "loading",   "login",
    "logout",    "menu",     "message",      "meeting",   "more",     "name",      "new",
    "next",      "note",     "notification", "number",    "open",     "order",     "page",
    "password",  "payment",  "phone",        "photo",     "plan",     "post",      "preview",
    "price",     "print",    "privacy",      "profile",   "project",  "quantity",  "recent",
    "refresh",   "reply",    "report",       "request",   "save",     "schedule",  "search",
    "select",    "send",     "server",       "settings",  "share",    "shipping",  "show",
    "sign",      "status",   "submit",       "subscribe", "summary",  "support",   "sync",
    "table",     "task",     "team",         "terms",     "time",     "title",     "total",
    "update",    "upload",   "user",         "video",     "view",     "warning",   "welcome",
    "window",    "work",     "year",         "invoice",   "receipt",  "subtotal",  "tax",
    "flight",    "hotel",    "booking",      "recipe",    "chicken",  "rice",      "meme",
    "funny",     "bank",     "transfer",     "statement", "design",   "figma",     "slack",
    "github",    "commit",   "pull",         "request",   "terminal", "python",    "exception",
    "traceback", "failed",   "build",        "release",   "version",  "spotify",   "playlist",
    "youtube",   "episode",  "watch",        "shoes",     "sneakers", "nike",      "headphones",
    "sony"};

const QStringList kCategories{"receipt",  "error",    "chat",   "document", "social",
                              "video",    "shopping", "travel", "finance",  "design",
                              "settings", "email",    "code",   "other"};
const QStringList kApps{"",        "chrome", "slack", "vscode", "terminal", "github",
                        "youtube", "email",  "figma", "notion", "discord",  "spotify"};
const QStringList kNames{"Acme",   "Globex", "Initech", "John",  "Maria", "Berlin",
                         "London", "Stripe", "Zoom",    "Priya", "Kenji", "Oslo"};
const QStringList kOperators{
    "tag:work",          "is:fav",           "category:receipt", "after:2025-01-01",
    "before:2025-03-01", "folder:downloads", "tag:urgent",       "cat:chat"};
const QStringList kTimePhrases{"last week", "yesterday", "today",     "last month",
                               "this week", "recently",  "last year", "a few days ago"};

// Zipf-like pick over the common words followed by a long tail of generated words.
class Words {
public:
    explicit Words(std::mt19937& rng)
        : m_rng(rng)
    {
        for (const QString& w : kCommon)
            m_vocabulary.append(w);
        const char* syllables[] = {"ka",  "lo", "mi", "ren", "ta", "vo", "qui", "sa",  "del",
                                   "tor", "an", "be", "ci",  "do", "fu", "gra", "hel", "jo"};
        std::uniform_int_distribution<int> pick(0, 17);
        std::uniform_int_distribution<int> len(2, 4);
        while (m_vocabulary.size() < 20000) {
            QString w;
            for (int i = len(m_rng); i > 0; --i)
                w += QLatin1String(syllables[pick(m_rng)]);
            m_vocabulary.append(w);
        }
        double total = 0;
        for (int i = 0; i < m_vocabulary.size(); ++i) {
            total += 1.0 / std::pow(i + 1, 1.05);
            m_cumulative.push_back(total);
        }
    }

    QString next()
    {
        std::uniform_real_distribution<double> u(0, m_cumulative.back());
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u(m_rng));
        return m_vocabulary.at(int(it - m_cumulative.begin()));
    }

    QString sentence(int count)
    {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words.append(next());
        return words.join(' ');
    }

private:
    std::mt19937& m_rng;
    QStringList m_vocabulary;
    std::vector<double> m_cumulative;
};

struct Stats {
    double median = 0;
    double p95 = 0;
};

Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms.at(std::min(ms.size() - 1, size_t(q * ms.size()))); };
    return {at(0.5), at(0.95)};
}

template <typename F> std::vector<double> timeEach(int runs, F&& f)
{
    std::vector<double> ms;
    ms.reserve(runs);
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        f(i);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return ms;
}

void generate(AppDatabase& db, int count, const QDateTime& now, std::mt19937& rng)
{
    Words words(rng);
    LocalHashingEmbeddingService embeddings;
    std::uniform_int_distribution<int> ocrLength(60, 180);
    std::uniform_int_distribution<int> small(0, 1 << 20);
    std::uniform_int_distribution<qint64> age(0, 365LL * 24 * 3600 * 1000);

    db.execute("BEGIN");
    SqlStatement insert = db.prepare(
        "INSERT INTO screenshots (path, file_name, folder, file_size, content_hash, taken_at, "
        "indexed_at, ocr_text, title, summary, tags, category, is_favorite, status, embedding, "
        "source_app, visual_hints, search_memory, description, width, height) "
        "VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, 'done', ?, ?, '[]', ?, ?, 1920, 1080)");
    for (int i = 0; i < count; ++i) {
        const QString folder =
            (small(rng) % 5 == 0) ? "/home/user/Downloads" : "/home/user/Pictures/Screenshots";
        const QString fileName = QStringLiteral("Screenshot %1.png").arg(i);
        QString ocr = words.sentence(ocrLength(rng));
        ocr += ' ' + kNames.at(small(rng) % kNames.size());
        const QString title = words.sentence(3 + small(rng) % 4);
        const QString summary = words.sentence(15 + small(rng) % 10);
        QStringList tags;
        for (int t = 2 + small(rng) % 3; t > 0; --t)
            tags.append(words.next());
        const QString category = kCategories.at(small(rng) % kCategories.size());
        const QString app = kApps.at(small(rng) % kApps.size());
        const QString memory =
            QStringList{title, title, summary, category, app, tags.join('\n'), fileName, ocr}.join(
                '\n');
        const qint64 takenAt = now.toMSecsSinceEpoch() - age(rng);
        insert.bindAll(
            folder + '/' + fileName, fileName, folder, qint64(100000 + i), takenAt, takenAt + 1000,
            ocr, title, summary,
            QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(tags)).toJson(QJsonDocument::Compact)),
            category, qint64(small(rng) % 10 == 0 ? 1 : 0));
        insert.bindBlob(13, EmbeddingService::encode(embeddings.embed(memory)));
        insert.bind(14, app);
        insert.bind(15, memory);
        insert.bind(16, summary);
        insert.execute();
        insert.reset();
    }
    db.execute("COMMIT");
}

QStringList makeQueries(std::mt19937& rng)
{
    Words words(rng);
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<int> dice(0, 9);
    QStringList queries;
    while (queries.size() < 200) {
        const int n = count(rng);
        QStringList parts;
        for (int i = 0; i < n; ++i) {
            const int roll = dice(rng);
            if (roll == 0)
                parts.append(kOperators.at(dice(rng) % kOperators.size()));
            else if (roll == 1 && i == n - 1)
                parts.append(kTimePhrases.at(dice(rng) % kTimePhrases.size()));
            else if (roll == 2)
                parts.append(kNames.at(dice(rng) % kNames.size()));
            else
                parts.append(words.next());
        }
        queries.append(parts.join(' '));
    }
    return queries;
}

void runSize(int size, const QString& folder)
{
    const QDateTime now(QDate(2025, 3, 12), QTime(15, 30), Qt::LocalTime);
    std::mt19937 rng(20250312u + size);

    QElapsedTimer t;
    t.start();
    auto db = AppDatabase::open(folder);
    if (db->queryInt("SELECT COUNT(*) FROM screenshots") != size)
        generate(*db, size, now, rng);
    ScreenshotRepository repository(*db);
    LocalHashingEmbeddingService embeddings;
    VectorIndex index;
    index.load(repository);
    SearchPersonalizationRepository personalization(*db);
    SearchService service(repository, embeddings, index, &personalization, [now] { return now; });
    std::printf("\n%d screenshots (library ready in %.1f s, %lld vectors)\n", size,
                t.elapsed() / 1000.0, qlonglong(index.size()));

    std::mt19937 queryRng(42);
    const QStringList queries = makeQueries(queryRng);
    QList<UnderstoodQuery> understood;
    QList<Embedding> vectors;
    QStringList expressions;
    for (const QString& q : queries) {
        understood.append(QueryUnderstanding::understand(q, now));
        expressions.append(SearchService::ftsExpressionFor(understood.last()));
        vectors.append(embeddings.embed(understood.last().semanticText()));
    }
    // 300 ids of matching rows per query for the fetch (the ranked cut fetches at most 300).
    QList<QList<qint64>> fetchIds;
    for (const QString& e : expressions) {
        QList<qint64> ids;
        for (const KeywordHit& h : repository.keywordSearch(e)) {
            if (ids.size() == SearchService::rankedCut)
                break;
            ids.append(h.id);
        }
        for (qint64 id = 1; ids.size() < SearchService::rankedCut; id += size / 300)
            ids.append(id);
        fetchIds.append(ids);
    }

    // Warm the page cache once, then measure every query once per part.
    for (const QString& q : queries)
        service.search(q);

    qsizetype results = 0;
    const Stats search = stats(
        timeEach(queries.size(), [&](int i) { results += service.search(queries.at(i)).size(); }));
    const Stats fts = stats(
        timeEach(queries.size(), [&](int i) { repository.keywordSearch(expressions.at(i)); }));
    const Stats topK = stats(timeEach(queries.size(), [&](int i) { index.topK(vectors.at(i)); }));
    const Stats fetch =
        stats(timeEach(queries.size(), [&](int i) { repository.byIds(fetchIds.at(i)); }));
    const Stats understand = stats(timeEach(
        queries.size(), [&](int i) { QueryUnderstanding::understand(queries.at(i), now); }));

    const double parts = fts.median + topK.median + fetch.median;
    std::printf("  %-22s %9s %9s\n", "", "median", "p95");
    std::printf("  %-22s %9.3f %9.3f  ms  (%.1f results a query)\n", "search end to end",
                search.median, search.p95, double(results) / queries.size());
    std::printf("  %-22s %9.3f %9.3f  ms\n", "FTS5 query alone", fts.median, fts.p95);
    std::printf("  %-22s %9.3f %9.3f  ms\n", "topK alone", topK.median, topK.p95);
    std::printf("  %-22s %9.3f %9.3f  ms\n", "fetch of 300 records", fetch.median, fetch.p95);
    std::printf("  %-22s %9.3f %9.3f  ms\n", "understanding alone", understand.median,
                understand.p95);
    std::printf("  search median / sum of part medians = %.2f (target <= 2)\n",
                search.median / parts);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{10000, 100000};
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == "--sizes") {
            sizes.clear();
            for (const QString& s : args.at(i + 1).split(','))
                sizes.append(s.toInt());
        } else if (args.at(i) == "--dir") {
            dir = args.at(i + 1);
        }
    }
    QTemporaryDir temporary;
    if (dir.isEmpty())
        dir = temporary.path();
    std::printf("search benchmark: 200 queries of 1-4 words with operators and time phrases\n");
    for (int size : sizes)
        runSize(size, dir + QStringLiteral("/library-%1").arg(size));
    return 0;
}
