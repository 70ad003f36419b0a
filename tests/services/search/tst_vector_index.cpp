/*
 * Tests an in-memory vector index that stores embeddings by id and ranks them by dot product
 * against a query, returning at most 250 hits. Helpers model how the index keeps each vector: it
 * is scaled into [0.5, 1), rounded to half precision and scaled back. A reference ranking is then
 * built in double precision with a stable sort, so the tests can demand bit-equal scores and
 * insertion order among ties. The cases cover replacing, removing and compacting entries, vectors
 * of different lengths, extreme magnitudes and non-finite elements. They also check bulk loading
 * from rows or a repository, and a sliced loader that must end with the same index as a full walk
 * of the rows.
 */
#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/vector_index.h"
#include "support/must.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

// Readable failure messages (found by argument-dependent lookup).
char* toString(const VectorHit& hit)
{
    // Seventeen significant digits keep any two distinct doubles apart in a failure message, which
    // matters because scores are compared bit for bit.
    return QTest::toString(QStringLiteral("(%1, %2)").arg(hit.id).arg(hit.score, 0, 'g', 17));
}

namespace {

// A 256-element vector that is zero except at index, so index must lie in 0..255; its dot product
// with another basis vector is value or zero.
Embedding basis(int index, float value = 1.0f)
{
    Embedding v(256, 0.0f);
    v[index] = value;
    return v;
}

// The power of two that scales a vector's largest finite magnitude into [0.5, 1).
int scaleExponentOf(const Embedding& vector)
{
    // Non-finite elements are skipped, so an all-zero or all-non-finite vector gives exponent 0.
    double largest = 0.0;
    for (const float x : vector) {
        if (std::isfinite(x)) {
            largest = std::max(largest, std::abs(double(x)));
        }
    }
    int exponent = 0;
    // Example: largest 3.0 gives 3 >= 1 and 1.5 >= 1, so the exponent becomes 2; then 0.75 < 1
    // stops the loop, and 3 / 4 = 0.75 lies in [0.5, 1).
    while (largest > 0.0 && std::ldexp(largest, -exponent) >= 1.0) {
        ++exponent;
    }
    while (largest > 0.0 && std::ldexp(largest, -exponent) < 0.5) {
        --exponent;
    }
    return exponent;
}

// The vector as the index keeps it: scaled below 1, each element rounded to the nearest half
// precision value (11 significant bits down to 2^-14, then whole multiples of 2^-24; ties to
// even), scaled back. Elements that are not finite numbers become zero.
Embedding kept(const Embedding& vector)
{
    const int exponent = scaleExponentOf(vector);
    Embedding result = vector;
    for (float& x : result) {
        if (!std::isfinite(x)) {
            x = 0.0f;
            continue;
        }
        const double scaled = std::ldexp(double(x), -exponent);
        // Values below 2^-14 keep this fixed spacing, like half precision's subnormals.
        double spacing = std::ldexp(1.0, -24);
        // The last binade that the value reaches sets the spacing; for 0.75 that is binade -1,
        // giving spacing 2^-11, which is 11 significant bits.
        for (int binade = -14; binade < 0; ++binade) {
            if (std::abs(scaled) >= std::ldexp(1.0, binade)) {
                spacing = std::ldexp(1.0, binade - 10);
            }
        }
        // nearbyint rounds in the default mode, to nearest with ties to even; scaling back by the
        // same exponent is exact.
        x = float(std::ldexp(std::nearbyint(scaled / spacing) * spacing, exponent));
    }
    return result;
}

// Every entry, as kept, scored in order in double precision, then sorted stably: the result the
// scan must reproduce, ties included.
QList<VectorHit> referenceTopK(const QList<std::pair<qint64, Embedding>>& entries,
                               const Embedding& query)
{
    QList<VectorHit> hits;
    for (const auto& [id, original] : entries) {
        const Embedding vector = kept(original);
        double score = 0.0;
        // Only the common length counts, so a shorter vector or query scores as if the rest were
        // zero.
        const qsizetype n = std::min(vector.size(), query.size());
        for (qsizetype i = 0; i < n; ++i) {
            score += double(vector[i]) * double(query[i]);
        }
        hits.append({id, score});
    }
    // Descending by score; the stable sort keeps entries with equal scores in insertion order,
    // which is the order the index must give.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const VectorHit& a, const VectorHit& b) { return a.score > b.score; });
    // The same cap of 250 hits that the index applies.
    if (hits.size() > 250) {
        hits.resize(250);
    }
    return hits;
}

// Coarse vectors hold only -1, 0 or 1, which survive the kept rounding exactly; fine vectors are
// uniform in [-1, 1).
Embedding randomVector(QRandomGenerator& random, bool coarse)
{
    Embedding v(256);
    for (float& x : v) {
        // Coarse values make many equal scores.
        x = coarse ? float(random.bounded(3) - 1) : float(random.generateDouble() * 2.0 - 1.0);
    }
    return v;
}

QList<qint64> idsOf(const QList<VectorHit>& hits)
{
    QList<qint64> ids;
    for (const VectorHit& hit : hits) {
        ids.append(hit.id);
    }
    return ids;
}

} // namespace

// Each slot builds its own index, so the cases share no state.
class TestVectorIndex : public QObject {
    Q_OBJECT

private slots:
    void emptyIndexGivesNothing();
    void threeVectorsAllReturned();
    void scanMatchesReference_data();
    void scanMatchesReference();
    void putReplacesInPlace();
    void putsInAnyOrder_data();
    void putsInAnyOrder();
    void removeKeepsOrder();
    void manyRemovalsCompact();
    void shorterVectorsScoreOverTheirLength();
    void keptVectorsStayWithinHalfPrecision_data();
    void keptVectorsStayWithinHalfPrecision();
    void loadRowsReplacesEverything();
    void loadFromRepository();
    void slicedLoadMatchesTheRowWalk();
};

void TestVectorIndex::emptyIndexGivesNothing()
{
    VectorIndex index;
    // An index that is empty from the start, and one emptied by a removal, both give no hits.
    QVERIFY(index.topK(basis(0)).isEmpty());
    index.put(1, basis(0));
    index.remove(1);
    QVERIFY(index.topK(basis(0)).isEmpty());
    QCOMPARE(index.size(), 0);
}

void TestVectorIndex::threeVectorsAllReturned()
{
    VectorIndex index;
    index.put(10, basis(0, -1.0f));
    index.put(20, basis(0, 0.5f));
    index.put(30, basis(1));
    const QList<VectorHit> hits = index.topK(basis(0));
    // Every entry comes back, including the zero and negative scores, ordered 0.5, 0, -1.
    QCOMPARE(hits, (QList<VectorHit>{{20, 0.5}, {30, 0.0}, {10, -1.0}}));
}

void TestVectorIndex::scanMatchesReference_data()
{
    // The counts sit around the 250 cap, with and without many ties, so the cut must fall at the
    // same tie as in the reference.
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("coarse");
    QTest::newRow("3") << 3 << false;
    QTest::newRow("250") << 250 << true;
    QTest::newRow("251 ties") << 251 << true;
    QTest::newRow("300") << 300 << false;
    QTest::newRow("300 ties") << 300 << true;
    QTest::newRow("1000 ties") << 1000 << true;
}

void TestVectorIndex::scanMatchesReference()
{
    QFETCH(int, count);
    QFETCH(bool, coarse);
    // The seed depends on the count, so each row is reproducible yet different.
    QRandomGenerator random(4242 + count);
    VectorIndex index;
    QList<std::pair<qint64, Embedding>> entries;
    for (int i = 0; i < count; ++i) {
        const qint64 id = 1000 + qint64(random.bounded(1000000)) * 7 + i; // unordered ids
        const Embedding v = randomVector(random, coarse);
        entries.append({id, v});
        index.put(id, v);
    }
    // Repeated queries on the same index must not change its answers.
    for (int round = 0; round < 3; ++round) {
        const Embedding query = randomVector(random, coarse);
        const QList<VectorHit> hits = index.topK(query);
        QCOMPARE(hits.size(), std::min(count, 250));
        const QList<VectorHit> expected = referenceTopK(entries, query);
        // Bit-equal scores and the same order of ties.
        QCOMPARE(idsOf(hits), idsOf(expected));
        for (int i = 0; i < hits.size(); ++i) {
            // Exact equality: the scan must add the products in the same order as the reference.
            QVERIFY(hits[i].score == expected[i].score);
            if (i > 0) {
                QVERIFY(hits[i - 1].score >= hits[i].score);
            }
        }
    }
}

void TestVectorIndex::putReplacesInPlace()
{
    VectorIndex index;
    const Embedding same = basis(3);
    index.put(1, same);
    index.put(2, same);
    index.put(3, same);
    // Putting id 1 again must leave it in its first position, not move it to the end.
    index.put(1, same);
    QCOMPARE(index.size(), 3);
    QCOMPARE(idsOf(index.topK(same)), (QList<qint64>{1, 2, 3}));

    index.put(2, basis(3, 2.0f));
    const QList<VectorHit> hits = index.topK(same);
    // Id 2 leads on score; ids 1 and 3 tie at 1.0 and keep their put order.
    QCOMPARE(hits, (QList<VectorHit>{{2, 2.0}, {1, 1.0}, {3, 1.0}}));
    // 2.0 comes back exactly: its exponent is 2, and 2 / 4 = 0.5 is a half precision value.
    QCOMPARE(index.vector(2), basis(3, 2.0f));
}

// Operations in, ids in index order out: "+id" puts a vector of weight 1 (a repeated id
// replaces in place), "-id" removes. Ids above every id so far skip the map; the others must
// still find their entry.
void TestVectorIndex::putsInAnyOrder_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("falling ids") << QStringList{"+5", "+3", "+1", "+3"} << QList<qint64>{5, 3, 1};
    QTest::newRow("largest again") << QStringList{"+1", "+9", "+9", "+2"} << QList<qint64>{1, 9, 2};
    QTest::newRow("largest removed and back")
        << QStringList{"+1", "+9", "-9", "+9", "+9"} << QList<qint64>{1, 9};
    QTest::newRow("everything removed")
        << QStringList{"+4", "-4", "+4", "+2", "+4"} << QList<qint64>{4, 2};
}

void TestVectorIndex::putsInAnyOrder()
{
    QFETCH(QStringList, operations);
    QFETCH(QList<qint64>, ids);
    VectorIndex index;
    const Embedding same = basis(5);
    for (const QString& operation : operations) {
        // The text after the sign is the id; any operation not starting with '+' is a removal.
        const qint64 id = operation.mid(1).toLongLong();
        if (operation.startsWith(QLatin1Char('+')))
            index.put(id, same);
        else
            index.remove(id);
    }
    QCOMPARE(index.size(), ids.size());
    QCOMPARE(idsOf(index.topK(same)), ids);
}

void TestVectorIndex::removeKeepsOrder()
{
    VectorIndex index;
    const Embedding same = basis(7);
    for (qint64 id = 1; id <= 5; ++id) {
        index.put(id, same);
    }
    index.remove(2);
    // Removing an id that is absent changes nothing.
    index.remove(99);
    QCOMPARE(idsOf(index.topK(same)), (QList<qint64>{1, 3, 4, 5}));
    index.put(2, same); // a new entry goes last
    QCOMPARE(idsOf(index.topK(same)), (QList<qint64>{1, 3, 4, 5, 2}));
    QVERIFY(!index.contains(99));
    QVERIFY(index.vector(99).isEmpty());
}

void TestVectorIndex::manyRemovalsCompact()
{
    VectorIndex index;
    QList<std::pair<qint64, Embedding>> entries;
    QRandomGenerator random(7);
    for (qint64 id = 0; id < 1000; ++id) {
        const Embedding v = randomVector(random, true);
        index.put(id, v);
        entries.append({id, v});
    }
    // Remove 700 scattered entries: the index compacts on the way.
    for (qint64 id = 0; id < 1000; ++id) {
        // Ids ending in digits 0 to 6 go, which leaves 3 of every 10, or 300 entries.
        if (id % 10 < 7) {
            index.remove(id);
        }
    }
    entries.removeIf([](const auto& entry) { return entry.first % 10 < 7; });
    QCOMPARE(index.size(), 300);
    for (const auto& [id, vector] : entries) {
        // Coarse vectors have exponent 1, so their elements scale to -0.5, 0 or 0.5 and are kept
        // exactly, equal to the originals.
        QCOMPARE(index.vector(id), vector);
    }
    const Embedding query = randomVector(random, true);
    // The reference holds the survivors in their put order, so compaction must keep the relative
    // order of the entries.
    QCOMPARE(index.topK(query), referenceTopK(entries, query));

    // New entries after a compaction still go last.
    index.put(5000, query);
    entries.append({5000, query});
    QCOMPARE(index.topK(query), referenceTopK(entries, query));
}

void TestVectorIndex::shorterVectorsScoreOverTheirLength()
{
    VectorIndex index;
    index.put(1, Embedding{1.0f, 2.0f});
    Embedding query(256, 1.0f);
    // Only the two stored elements count: 1 + 2 = 3.
    QCOMPARE(index.topK(query), (QList<VectorHit>{{1, 3.0}}));
    QCOMPARE(index.topK(Embedding{0.5f}), (QList<VectorHit>{{1, 0.5}}));
    // An empty query scores every entry 0.0, but the entry is still listed.
    QCOMPARE(index.topK(Embedding{}), (QList<VectorHit>{{1, 0.0}}));
}

void TestVectorIndex::keptVectorsStayWithinHalfPrecision_data()
{
    QTest::addColumn<double>("magnitude");
    QTest::addColumn<bool>("nonFinite");
    QTest::newRow("unit") << 1.0 << false;
    QTest::newRow("small") << 1e-6 << false;
    // 3e5 is above half precision's largest finite value, 65504, and 1e-6 is below its smallest
    // normal value; scaling first must keep both accurate.
    QTest::newRow("beyond half precision's range") << 3e5 << false;
    QTest::newRow("not finite elements") << 1.0 << true;
}

void TestVectorIndex::keptVectorsStayWithinHalfPrecision()
{
    QFETCH(double, magnitude);
    QFETCH(bool, nonFinite);
    QRandomGenerator random(99);
    VectorIndex index;
    QList<std::pair<qint64, Embedding>> entries;
    for (qint64 id = 1; id <= 40; ++id) {
        Embedding v = randomVector(random, false);
        for (float& x : v) {
            x = float(x * magnitude);
        }
        if (nonFinite) {
            // NaN and -infinity are placed at two indices that depend on the id; the index must
            // store them as zero.
            v[int(id) % 256] = std::numeric_limits<float>::quiet_NaN();
            v[int(id * 7) % 256] = -std::numeric_limits<float>::infinity();
        }
        index.put(id, v);
        entries.append({id, v});
    }
    const Embedding query = randomVector(random, false);
    double queryNorm1 = 0.0;
    for (const float x : query) {
        queryNorm1 += std::abs(double(x));
    }
    QHash<qint64, double> exact;
    QHash<qint64, double> bound;
    for (const auto& [id, v] : entries) {
        const Embedding stored = index.vector(id);
        QCOMPARE(stored, kept(v));
        // Half of the spacing of the largest element's binade, at most.
        const double halfSpacing = std::ldexp(1.0, scaleExponentOf(v) - 12);
        double score = 0.0;
        for (int j = 0; j < 256; ++j) {
            const double x = std::isfinite(v[j]) ? double(v[j]) : 0.0;
            QVERIFY(std::abs(double(stored[j]) - x) <= halfSpacing);
            score += x * double(query[j]);
        }
        exact.insert(id, score);
        // Each element's error is at most halfSpacing, so the score's error is at most halfSpacing
        // times the sum of the query's absolute values.
        bound.insert(id, halfSpacing * queryNorm1);
    }
    const QList<VectorHit> hits = index.topK(query);
    QCOMPARE(hits, referenceTopK(entries, query));
    for (const VectorHit& hit : hits) {
        QVERIFY(std::abs(hit.score - exact.value(hit.id)) <= bound.value(hit.id));
    }
}

void TestVectorIndex::loadRowsReplacesEverything()
{
    // loadRows accepts any row type with an id and an embedding BLOB.
    struct Row {
        qint64 id;
        QByteArray embedding;
    };
    VectorIndex index;
    index.put(77, basis(0));
    const QList<Row> rows{{5, EmbeddingService::encode(basis(1, 0.25f))},
                          {6, EmbeddingService::encode(basis(1, 0.5f))},
                          {7, EmbeddingService::encode(basis(1, 0.5f)).left(4)}};
    index.loadRows(rows);
    QCOMPARE(index.size(), 3);
    // Loading discards the entries put before it.
    QVERIFY(!index.contains(77));
    QCOMPARE(index.topK(basis(1)), (QList<VectorHit>{{6, 0.5}, {5, 0.25}, {7, 0.0}}));
}

void TestVectorIndex::loadFromRepository()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.path());
    ScreenshotRepository repository(*db);
    LocalHashingEmbeddingService embedder;

    QList<std::pair<qint64, Embedding>> entries;
    const QStringList texts{"invoice total due", "flight booking", "nothing indexed", "error log"};
    for (int i = 0; i < texts.size(); ++i) {
        const QString name = QStringLiteral("shot%1.png").arg(i);
        const qint64 id = must(repository.upsertDiscovered(
            name, 100 + i, dir.path(), dir.filePath(name), QDateTime::currentDateTime()));
        if (i == 2) {
            // A screenshot without an embedding must not enter the index, hence the size of 3.
            continue; // stays without an embedding
        }
        IndexResult result;
        result.id = id;
        const Embedding v = embedder.embed(texts[i]);
        result.embedding = EmbeddingService::encode(v);
        must(repository.saveIndexResult(result));
        entries.append({id, v});
    }

    VectorIndex index;
    index.put(12345, basis(0));
    must(index.load(repository));
    QCOMPARE(index.size(), 3);
    QVERIFY(!index.contains(12345));
    const Embedding query = embedder.embed(QStringLiteral("invoice due"));
    const QList<VectorHit> hits = index.topK(query);
    QCOMPARE(hits, referenceTopK(entries, query));
    // The first text shares the words "invoice" and "due" with the query and must rank first.
    QCOMPARE(hits.first().id, entries.first().first);

    // A store that cannot be read is an error, never an empty library.
    db->execute(QStringLiteral("ALTER TABLE screenshots RENAME TO moved_away"));
    const Status failed = index.load(repository);
    QVERIFY(!failed.ok());
    QCOMPARE(failed.errorKind(), ErrorKind::Database);
}

void TestVectorIndex::slicedLoadMatchesTheRowWalk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.path());
    ScreenshotRepository repository(*db);
    LocalHashingEmbeddingService embedder;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("shot%1.png").arg(i);
        const qint64 id = must(repository.upsertDiscovered(
            name, 100 + i, dir.path(), dir.filePath(name), QDateTime::currentDateTime()));
        // Ids 1, 6, 11 and so on up to 36 get no embedding.
        if (i % 5 == 1) {
            continue; // no embedding
        }
        IndexResult result;
        result.id = id;
        // Some short and some empty BLOBs: the rest of those vectors is zero.
        QByteArray bytes =
            EmbeddingService::encode(embedder.embed(QStringLiteral("word%1 common").arg(i % 9)));
        // Indices 2, 9, 16, 23, 30 and 37 get a BLOB cut to 40 bytes, and index 33 gets an empty
        // one.
        if (i % 7 == 2) {
            bytes.truncate(40);
        } else if (i == 33) {
            bytes.clear();
        }
        result.embedding = bytes;
        must(repository.saveIndexResult(result));
    }
    // Rows deleted in between leave gaps in the ids.
    must(repository.deleteByPath(dir.filePath(QStringLiteral("shot10.png"))));
    must(repository.deleteByPath(dir.filePath(QStringLiteral("shot11.png"))));

    VectorIndex walked;
    // The single full walk over the rows serves as the expected result for the sliced load.
    walked.loadRows(repository.allEmbeddings());
    VectorIndex sliced;
    sliced.put(999, basis(3));
    // Constructing the loader already empties the target index, as the next check shows.
    VectorIndex::Loader loader(sliced, repository);
    QVERIFY(!sliced.contains(999));
    int slices = 0;
    // A few rows per slice; loadSlice returns false once nothing is left, and at least six slices
    // must pass so the load really is split.
    while (loader.loadSlice(3)) {
        ++slices;
        // A partial load can never hold more than the full one.
        QVERIFY(sliced.size() <= walked.size());
    }
    QVERIFY(loader.done());
    QVERIFY(loader.status().ok());
    QVERIFY(slices > 5);
    QCOMPARE(sliced.size(), walked.size());
    // Probes at elements 0, 37, 74, 111, 148, 185 and 222 compare the scores of single elements
    // across the two indexes.
    for (int probe = 0; probe < 256; probe += 37) {
        QCOMPARE(sliced.topK(basis(probe)), walked.topK(basis(probe)));
    }
    const Embedding query = embedder.embed(QStringLiteral("word3 common"));
    QCOMPARE(sliced.topK(query), walked.topK(query));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestVectorIndex)
#include "tst_vector_index.moc"
