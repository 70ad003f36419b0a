// One search end to end on generated libraries, per class of query, beside each query's floor:
// a one-term full-text query with its rarest word (bm25, the best 400), topK and the fetch of 300
// records. Also the first search after a change of the library (frequencies read afresh), the
// start-up load of the vectors and the resident memory of the process. Release build only;
// times in milliseconds.
//
//   bench_search [--sizes 10000,100000] [--dir DIR] [--per-class N] [--show N]
//                [--classes "mid 3,rare 8"] [--profile N] [--dump FILE]
//
// --show N prints the N slowest queries of each class with their full-text reads; --classes
// runs only the named classes (the mix then covers only them); --profile N runs only the
// searches of those classes, N times each, with nothing timed: a run to sample with a profiler.
// --dump FILE writes, for every query, each full-text read's hits and the ranked candidates of
// the search with their scores to every bit, and times nothing: two builds whose files are equal
// rank alike.
//
// Generating a library takes a while (about 2,000 rows a second): give --dir a folder outside the
// checkout and the libraries are kept there for the next run.

#include "bench_support.h"
#include "data/db/app_database.h"
#include "data/db/sql_statement.h"
#include "data/repositories/screenshot_repository.h"
#include "data/repositories/search_personalization_repository.h"
#include "services/search/keyword_plan.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/query_understanding.h"
#include "services/search/search_service.h"
#include "services/search/vector_index.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <numeric>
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
// Words that query understanding enlarges with related words.
const QStringList kExpanding{"invoice", "receipt", "recipe", "error", "code",   "video",
                             "login",   "chat",    "meme",   "shoes", "travel", "finance"};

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

    // A word of a rank in [from, to), picked evenly.
    QString ofRank(int from, int to)
    {
        std::uniform_int_distribution<int> rank(from, std::min<int>(to, m_vocabulary.size()) - 1);
        return m_vocabulary.at(rank(m_rng));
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
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms.at(std::min(ms.size() - 1, size_t(q * ms.size()))); };
    return {at(0.5), at(0.95)};
}

double elapsedMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Processor time of this thread: on a machine shared with other work the wall clock also counts
// the time spent waiting for a core.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double cpuMs(const std::function<void()>& f)
{
    const double start = threadCpuMs();
    f();
    return threadCpuMs() - start;
}

// Kilobytes of "VmRSS" or "VmHWM" from /proc/self/status.
qint64 memoryKb(const char* key)
{
    return bench::statusKiB(QStringLiteral("/proc/self/status"), key);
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
        if ((i + 1) % 100000 == 0) {
            db.execute("COMMIT");
            db.execute("BEGIN");
            std::printf("  generated %d rows\n", i + 1);
            std::fflush(stdout);
        }
    }
    db.execute("COMMIT");
}

// What a user types: 1-4 words, now and then an operator, a time phrase or a name.
QString naturalQuery(Words& words, std::mt19937& rng)
{
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<int> dice(0, 9);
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
    return parts.join(' ');
}

struct QueryClass {
    QString name;
    QStringList queries;
};

// Word ranks of the generator: the first 30 words stand in most screenshots, ranks 200-2000 in
// about 1-8 %, ranks from 8,000 in a few hundredths of a percent.
QList<QueryClass> makeQueries(int perClass)
{
    std::mt19937 rng(42);
    Words words(rng);
    QList<QueryClass> classes;
    const struct {
        const char* name;
        int from;
        int to;
    } bands[] = {{"common", 0, 30}, {"mid", 200, 2000}, {"rare", 8000, 20000}};
    for (const auto& band : bands) {
        for (int length : {1, 3, 8}) {
            QueryClass c{QStringLiteral("%1 %2").arg(QLatin1String(band.name)).arg(length), {}};
            for (int q = 0; q < perClass; ++q) {
                QStringList parts;
                for (int i = 0; i < length; ++i)
                    parts.append(words.ofRank(band.from, band.to));
                c.queries.append(parts.join(' '));
            }
            classes.append(c);
        }
    }
    QueryClass expanded{"expanded", {}};
    std::uniform_int_distribution<int> pick(0, int(kExpanding.size()) - 1);
    for (int q = 0; q < perClass; ++q)
        expanded.queries.append(kExpanding.at(pick(rng)) + ' ' + words.ofRank(200, 2000));
    classes.append(expanded);
    QueryClass natural{"natural", {}};
    for (int q = 0; q < perClass; ++q)
        natural.queries.append(naturalQuery(words, rng));
    classes.append(natural);
    return classes;
}

// Share of `reference`'s first n results that `results` also has in its first n (1 when the
// reference has none).
double sharedTop(const QList<Screenshot>& results, const QList<Screenshot>& reference, int n)
{
    QSet<qint64> top;
    for (qsizetype i = 0; i < std::min<qsizetype>(n, results.size()); ++i)
        top.insert(results.at(i).id());
    const qsizetype wanted = std::min<qsizetype>(n, reference.size());
    if (wanted == 0)
        return 1.0;
    qsizetype shared = 0;
    for (qsizetype i = 0; i < wanted; ++i)
        shared += top.contains(reference.at(i).id()) ? 1 : 0;
    return double(shared) / double(wanted);
}

// Where one search's time goes (processor milliseconds), step by step as SearchService::rank
// takes them: the terms' frequencies, the planned full-text reads, the vector scan and the read
// of every candidate's record for the boosts.
struct Steps {
    double frequencies = 0;
    double reads = 0;
    double vectors = 0;
    double records = 0;
};

Steps stepsOf(const QString& q, const QDateTime& now, const ScreenshotRepository& repository,
              const EmbeddingService& embeddings, const VectorIndex& index)
{
    Steps steps;
    const UnderstoodQuery understood = QueryUnderstanding::understand(q, now);
    const KeywordTerms terms = KeywordTerms::of(understood);
    std::optional<FullTextStatistics> statistics;
    steps.frequencies = cpuMs([&] {
        if (!terms.isEmpty())
            statistics = repository.fullTextStatistics(terms.all()).value();
    });
    QSet<qint64> candidates;
    steps.reads = cpuMs([&] {
        for (const KeywordPass& pass : KeywordPlanner::plan(terms, statistics)) {
            const Result<QList<KeywordHit>> hits =
                repository.keywordSearch(pass.expression, pass.order);
            for (const KeywordHit& hit : hits.value())
                candidates.insert(hit.id);
        }
    });
    const QString semantic =
        understood.semanticText().isEmpty() ? understood.query().text() : understood.semanticText();
    steps.vectors = cpuMs([&] {
        for (const VectorHit& hit : index.topK(embeddings.embed(semantic)))
            candidates.insert(hit.id);
    });
    const QList<qint64> ids(candidates.cbegin(), candidates.cend());
    steps.records = cpuMs([&] { repository.byIds(ids).value(); });
    return steps;
}

// The planned full-text reads of one query with the processor time and hits of each.
void showReads(const QString& q, const QDateTime& now, const ScreenshotRepository& repository)
{
    const UnderstoodQuery understood = QueryUnderstanding::understand(q, now);
    const KeywordTerms terms = KeywordTerms::of(understood);
    const std::optional<FullTextStatistics> statistics =
        terms.isEmpty() ? std::nullopt : repository.fullTextStatistics(terms.all()).value();
    std::printf("    \"%s\"\n", qPrintable(q));
    for (const KeywordPass& pass : KeywordPlanner::plan(terms, statistics)) {
        qsizetype hits = 0;
        const double ms = cpuMs(
            [&] { hits = repository.keywordSearch(pass.expression, pass.order).value().size(); });
        std::printf("      %7.2f ms %4lld hits %s %.1f%s: %s\n", ms, qlonglong(hits),
                    pass.order == KeywordOrder::Newest ? "newest" : "relevance", pass.weight,
                    pass.fillsUp ? " fill" : "", qPrintable(pass.expression.left(160)));
    }
}

struct Floor {
    QString expression; // the rarest typed term alone
    double ms = 0;
    double cpu = 0;
};

// Every query's full-text hits, read by read, and its ranked candidates, scores to every bit.
void dumpRankings(const QList<QueryClass>& classes, const QDateTime& now,
                  const ScreenshotRepository& repository, const SearchService& service,
                  const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return;
    }
    QTextStream out(&file);
    const auto exact = [](double value) { return QString::number(value, 'g', 17); };
    int written = 0;
    for (const QueryClass& c : classes) {
        for (const QString& q : c.queries) {
            ++written;
            const UnderstoodQuery understood = QueryUnderstanding::understand(q, now);
            const KeywordTerms terms = KeywordTerms::of(understood);
            const std::optional<FullTextStatistics> statistics =
                terms.isEmpty() ? std::nullopt : repository.fullTextStatistics(terms.all()).value();
            out << c.name << " | " << q << '\n';
            for (const KeywordPass& pass : KeywordPlanner::plan(terms, statistics)) {
                out << "  read " << pass.expression << '\n' << "   ";
                const QList<KeywordHit> hits =
                    repository.keywordSearch(pass.expression, pass.order).value();
                for (const KeywordHit& hit : hits)
                    out << ' ' << hit.id << ':' << exact(hit.score);
                out << '\n';
            }
            out << "  ranked";
            const QList<SearchService::ScoredCandidate> ranked =
                service.rankCandidates(understood).value();
            for (const SearchService::ScoredCandidate& candidate : ranked)
                out << ' ' << candidate.id << ':' << exact(candidate.score);
            out << '\n';
        }
    }
    std::printf("  rankings of %d queries written to %s\n", written, qPrintable(path));
}

void runSize(int size, const QString& folder, int perClass, int show, const QStringList& only,
             int profile, const QString& dump)
{
    const QDateTime now(QDate(2025, 3, 12), QTime(15, 30), Qt::LocalTime);
    std::mt19937 rng(20250312u + size);

    QElapsedTimer t;
    t.start();
    auto db = AppDatabase::open(folder);
    if (db->queryInt("SELECT COUNT(*) FROM screenshots") != size) {
        if (db->queryInt("SELECT COUNT(*) FROM screenshots") != 0) {
            std::printf("%s holds a different library; use another --dir\n", qPrintable(folder));
            return;
        }
        generate(*db, size, now, rng);
    }
    // The full-text index as the running application leaves it: merged into one segment, a
    // slice at a time, once a library grew in many small writes.
    int slices = 0;
    const double compactMs = elapsedMs([&] {
        while (db->compactFullTextIndex(1000))
            ++slices;
    });
    ScreenshotRepository repository(*db);
    LocalHashingEmbeddingService embeddings;
    VectorIndex index;
    const double loadMs = elapsedMs([&] { index.load(repository).value(); });
    SearchPersonalizationRepository personalization(*db);
    SearchService service(repository, embeddings, index, &personalization, [now] { return now; });
    // The same search with every term driving bm25, as before the planned reads.
    SearchService fullPlan(repository, embeddings, index, &personalization, [now] { return now; });
    fullPlan.setPlannedRows(std::numeric_limits<qint64>::max());
    std::printf("\n%d screenshots (library ready in %.1f s, full-text index merged in %d slices "
                "of 1,000 pages, %.0f ms; vectors loaded in %.0f ms, %lld)\n",
                size, t.elapsed() / 1000.0, slices, compactMs, loadMs, qlonglong(index.size()));

    QList<QueryClass> classes = makeQueries(perClass);
    if (!only.isEmpty())
        classes.removeIf([&](const QueryClass& c) { return !only.contains(c.name); });
    if (!dump.isEmpty()) {
        dumpRankings(classes, now, repository, service, dump);
        return;
    }
    if (profile > 0) {
        for (int round = 0; round < profile; ++round) {
            for (const QueryClass& c : classes) {
                for (const QString& q : c.queries)
                    service.search(q).value();
            }
        }
        return;
    }

    // Each query's floor: its rarest typed term alone through FTS5, topK and a fetch of 300.
    QHash<QString, Floor> floors;
    for (const QueryClass& c : classes) {
        for (const QString& q : c.queries) {
            const UnderstoodQuery u = QueryUnderstanding::understand(q, now);
            const KeywordTerms terms = KeywordTerms::of(u);
            const std::optional<FullTextStatistics> frequencies =
                repository.fullTextStatistics(terms.user).value();
            Floor floor;
            qint64 fewest = -1;
            for (const FullTextTerm& term : terms.user) {
                const qint64 documents = frequencies ? frequencies->documentsOf(term) : 0;
                if (documents > 0 && (fewest < 0 || documents < fewest)) {
                    fewest = documents;
                    floor.expression = term.rendered();
                }
            }
            floors.insert(q, floor);
        }
    }
    // Warm the page cache and the frequencies once.
    for (const QueryClass& c : classes) {
        for (const QString& q : c.queries)
            service.search(q).value();
    }
    for (auto it = floors.begin(); it != floors.end(); ++it) {
        const Embedding vector = embeddings.embed(it.key());
        QList<qint64> ids;
        const double cpuStart = threadCpuMs();
        it->ms = elapsedMs([&] {
            const Result<QList<KeywordHit>> hits = repository.keywordSearch(it->expression);
            for (const KeywordHit& hit : hits.value()) {
                if (ids.size() < SearchService::rankedCut)
                    ids.append(hit.id);
            }
            index.topK(vector);
        });
        for (qint64 id = 1; ids.size() < SearchService::rankedCut; id += size / 300 + 1)
            ids.append(id);
        it->ms += elapsedMs([&] { repository.byIds(ids).value(); });
        it->cpu = threadCpuMs() - cpuStart;
    }

    std::printf("  %-12s %9s %9s %9s %9s %9s %9s %9s %8s %9s %9s\n", "class", "median", "p95",
                "floor", "ratio", "changed", "full med", "full p95", "same@10", "cpu med",
                "cpu ratio");
    std::vector<double> mix;
    std::vector<double> mixCpu;
    double worstRatio = 0;
    QString worstClass;
    QList<std::array<double, 4>> stepMedians;
    for (const QueryClass& c : classes) {
        std::vector<double> ms;
        std::vector<double> cpu;
        std::vector<double> floorMs;
        std::vector<double> floorCpu;
        std::vector<double> afterChange;
        std::vector<double> fullMs;
        std::array<std::vector<double>, 4> steps;
        double same = 0;
        // The class's words counted once more: the class before ended with writes to the index.
        for (const QString& q : c.queries)
            service.search(q).value();
        for (const QString& q : c.queries) {
            QList<Screenshot> planned;
            QList<Screenshot> full;
            const double cpuStart = threadCpuMs();
            ms.push_back(elapsedMs([&] { planned = service.search(q).value(); }));
            cpu.push_back(threadCpuMs() - cpuStart);
            fullMs.push_back(elapsedMs([&] { full = fullPlan.search(q).value(); }));
            floorMs.push_back(floors.value(q).ms);
            floorCpu.push_back(floors.value(q).cpu);
            same += sharedTop(planned, full, 10);
            const Steps step = stepsOf(q, now, repository, embeddings, index);
            steps[0].push_back(step.frequencies);
            steps[1].push_back(step.reads);
            steps[2].push_back(step.vectors);
            steps[3].push_back(step.records);
        }
        if (show > 0) {
            // The slowest queries of the class.
            QList<qsizetype> order(cpu.size());
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(),
                      [&](qsizetype a, qsizetype b) { return cpu[a] > cpu[b]; });
            std::printf("  %s: slowest\n", qPrintable(c.name));
            for (qsizetype i = 0; i < std::min<qsizetype>(show, order.size()); ++i)
                showReads(c.queries.at(order.at(i)), now, repository);
        }
        stepMedians.append({stats(steps[0]).median, stats(steps[1]).median, stats(steps[2]).median,
                            stats(steps[3]).median});
        mixCpu.insert(mixCpu.end(), cpu.begin(), cpu.end());
        // The first search after a change of the full-text index (the title of one screenshot
        // set again): the frequencies are read again.
        for (const QString& q : c.queries) {
            db->execute(QStringLiteral("UPDATE screenshots SET title = title WHERE id = 1"));
            afterChange.push_back(elapsedMs([&] { service.search(q).value(); }));
        }
        mix.insert(mix.end(), ms.begin(), ms.end());
        const Stats s = stats(ms);
        const Stats f = stats(floorMs);
        const double ratio = f.median > 0 ? s.median / f.median : 0;
        if (ratio > worstRatio) {
            worstRatio = ratio;
            worstClass = c.name;
        }
        const Stats full = stats(fullMs);
        const double cpuMedian = stats(cpu).median;
        const double floorCpuMedian = stats(floorCpu).median;
        std::printf("  %-12s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %8.2f %9.2f %9.2f\n",
                    qPrintable(c.name), s.median, s.p95, f.median, ratio, stats(afterChange).median,
                    full.median, full.p95, same / c.queries.size(), cpuMedian,
                    floorCpuMedian > 0 ? cpuMedian / floorCpuMedian : 0);
    }
    const Stats all = stats(mix);
    const Stats allCpu = stats(mixCpu);
    std::printf("  %-12s %9.2f %9.2f   (%zu queries; processor time: median %.2f, p95 %.2f)\n",
                "mix", all.median, all.p95, mix.size(), allCpu.median, allCpu.p95);
    std::printf("  where the processor time goes (medians, ms):\n  %-12s %11s %9s %9s %9s\n",
                "class", "frequencies", "reads", "vectors", "records");
    for (qsizetype i = 0; i < classes.size(); ++i) {
        const std::array<double, 4>& m = stepMedians.at(i);
        std::printf("  %-12s %11.2f %9.2f %9.2f %9.2f\n", qPrintable(classes.at(i).name), m[0],
                    m[1], m[2], m[3]);
    }
    std::printf("  highest class median / floor median: %.2f (%s)\n", worstRatio,
                qPrintable(worstClass));
    std::printf("  full = every term drives bm25 (no planned reads); same@10 = share of the full "
                "plan's first 10 results that the planned search also has in its first 10\n");
    // Pages of the library read through its memory map count as resident too: cached pages of
    // the file, which the system takes back first, not memory of the process's own.
    std::printf("  resident memory: %.0f MB now (%.0f MB anonymous, %.0f MB of mapped files), %.0f "
                "MB at most\n",
                memoryKb("VmRSS:") / 1024.0, memoryKb("RssAnon:") / 1024.0,
                memoryKb("RssFile:") / 1024.0, memoryKb("VmHWM:") / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{10000, 100000};
    QString dir;
    int perClass = 20;
    int show = 0;
    int profile = 0;
    QString dump;
    QStringList only;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == "--sizes") {
            sizes.clear();
            for (const QString& s : args.at(i + 1).split(','))
                sizes.append(s.toInt());
        } else if (args.at(i) == "--dir") {
            dir = args.at(i + 1);
        } else if (args.at(i) == "--show") {
            show = std::max(0, args.at(i + 1).toInt());
        } else if (args.at(i) == "--classes") {
            only = args.at(i + 1).split(',', Qt::SkipEmptyParts);
        } else if (args.at(i) == "--dump") {
            dump = args.at(i + 1);
        } else if (args.at(i) == "--profile") {
            profile = std::max(0, args.at(i + 1).toInt());
        } else if (args.at(i) == "--per-class") {
            perClass = std::max(1, args.at(i + 1).toInt());
        }
    }
    // The words' bonuses of a search add up in the order of a hash: one seed for every run, so
    // that two builds' rankings compare to the bit.
    if (!dump.isEmpty())
        QHashSeed::setDeterministicGlobalSeed();
    QTemporaryDir temporary;
    if (dir.isEmpty())
        dir = temporary.path();
    std::printf("search benchmark: %d queries in each of 11 classes (common, mid and rare words, "
                "1, 3 and 8 of them; expanded; natural)\n",
                perClass);
    for (int size : sizes)
        runSize(size, dir + QStringLiteral("/library-%1").arg(size), perClass, show, only, profile,
                dump);
    return 0;
}
