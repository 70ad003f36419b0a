/*
 * Checks LocalHashingEmbeddingService against a separate reference of its hashing embedding. The
 * reference uses a 31-bit FNV-1a over UTF-16 code units, with each distinct token added to one of
 * 256 buckets. The bucket comes from the hash's low 8 bits, the sign from bit 17 and the weight is
 * 1 + log2(count). Each adjacent token pair adds 0.6, and the result is scaled to unit length. The
 * service and the reference are compared byte for byte with memcmp, so the reference rounds to
 * float at the same points. Further tests cover zero vectors for texts without tokens, ignored
 * case, and the 1024-byte little-endian blob that EmbeddingService encodes and decodes.
 */
#include "core/utils/text_utils.h"
#include "services/search/local_hashing_embedding_service.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Straightforward reading of the hashing rules, kept apart from the service on purpose.
quint64 referenceHash(const QString& text)
{
    // Each step XORs in one code unit, multiplies modulo 2^32 and clears bit 31. A non-empty text
    // therefore ends below 2^31, while an empty one returns the starting value untouched.
    quint64 h = 2166136261ull;
    for (int i = 0; i < text.size(); ++i) {
        // Hashes UTF-16 code units rather than bytes, so values above 255 enter whole; the "beyond
        // latin-1" row covers this.
        const quint64 codeUnit = text.at(i).unicode();
        h = h ^ codeUnit;
        h = (h * 16777619ull) % 4294967296ull;
        h = h & 0x7FFFFFFFull;
    }
    return h;
}

std::vector<float> referenceEmbed(const QString& text)
{
    std::vector<float> v(256, 0.0f);
    const QStringList tokens = TextUtils::tokenize(text);
    // With no tokens the 256 zeros are returned as they are, before any normalization.
    if (tokens.isEmpty()) {
        return v;
    }
    // Features are added in first-appearance order. Each sum is rounded to float, so a different
    // order could change the last bits that memcmp compares.
    std::map<QString, int> counts;
    QStringList order;
    for (const QString& t : tokens) {
        if (counts.count(t) == 0) {
            order.append(t);
        }
        counts[t] += 1;
    }
    for (const QString& t : order) {
        const quint64 h = referenceHash(t);
        const int bucket = int(h % 256);
        // h / 131072 % 2 is bit 17 of the hash, and a set bit makes the feature negative.
        const double sign = ((h / 131072) % 2 == 1) ? -1.0 : 1.0;
        // The weight is 1 for one occurrence, 2 for two and 3 for four.
        const double weight = std::log(double(counts[t])) / std::log(2.0) + 1.0;
        const double sum = double(v[bucket]) + sign * weight;
        v[bucket] = float(sum);
    }
    // Pairs run over the raw token sequence, repeats included, so n tokens give n - 1 additions of
    // 0.6. For example, "ping ping" hashes "ping_ping".
    for (int i = 0; i + 1 < tokens.size(); ++i) {
        const quint64 h = referenceHash(tokens[i] + QStringLiteral("_") + tokens[i + 1]);
        const int bucket = int(h % 256);
        const double sign = ((h / 131072) % 2 == 1) ? -1.0 : 1.0;
        const double sum = double(v[bucket]) + sign * 0.6;
        v[bucket] = float(sum);
    }
    double squares = 0.0;
    for (int i = 0; i < 256; ++i) {
        squares = squares + double(v[i]) * double(v[i]);
    }
    // An all-zero vector is left unscaled instead of being divided by zero.
    if (squares > 0.0) {
        const double factor = 1.0 / std::sqrt(squares);
        for (int i = 0; i < 256; ++i) {
            v[i] = float(double(v[i]) * factor);
        }
    }
    return v;
}

// A byte comparison catches any last-bit difference, which the fuzzy float comparison of QCOMPARE
// would accept.
bool bitIdentical(const Embedding& a, const std::vector<float>& b)
{
    return a.size() == qsizetype(b.size()) &&
           std::memcmp(a.constData(), b.data(), b.size() * sizeof(float)) == 0;
}

bool bitIdentical(const Embedding& a, const Embedding& b)
{
    return a.size() == b.size() &&
           std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(float)) == 0;
}

int nonZeroCount(const Embedding& v)
{
    return int(std::count_if(v.cbegin(), v.cend(), [](float x) { return x != 0.0f; }));
}

} // namespace

class TestEmbedding : public QObject {
    Q_OBJECT

private slots:
    void fnv1a_data();
    void fnv1a();
    void matchesReference_data();
    void matchesReference();
    void zeroVector_data();
    void zeroVector();
    void caseDoesNotMatter();
    void oneTokenIsOneElement();
    void repeatsWeighLogarithmically();
    void encodeRoundTrip();
    void encodeIsLittleEndian();
    void decodeRejectsWrongSize_data();
    void decodeRejectsWrongSize();
};

void TestEmbedding::fnv1a_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("hash");

    QTest::newRow("empty gives the offset basis") << QString() << quint32(2166136261u);
    // One step: the 32-bit FNV-1a of "a" (0xE40C292C) with bit 31 cleared.
    QTest::newRow("one letter") << QStringLiteral("a") << quint32(0x640C292Cu);
    QTest::newRow("word") << QStringLiteral("invoice") << quint32(referenceHash("invoice"));
    QTest::newRow("pair") << QStringLiteral("total_due") << quint32(referenceHash("total_due"));
    QTest::newRow("beyond latin-1")
        << QStringLiteral("\u6771\u4eac") << quint32(referenceHash(QStringLiteral("\u6771\u4eac")));
}

void TestEmbedding::fnv1a()
{
    QFETCH(QString, text);
    QFETCH(quint32, hash);
    QCOMPARE(LocalHashingEmbeddingService::_fnv1a(text), hash);
    // Every non-empty hash must stay under 2^31. The empty row is exempt because the offset basis
    // it returns is above that.
    QVERIFY(text.isEmpty() || hash < 0x80000000u);
}

void TestEmbedding::matchesReference_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("sentence") << QStringLiteral(
        "Total due: $45.00 for invoice #1234, paid by card");
    QTest::newRow("repeats") << QStringLiteral("error error error failed error build build");
    QTest::newRow("memory") << QStringLiteral(
        "Nike Air\nNike Air\nshopping \u00B7 mentions nike\nshopping\nnike\nair\nshoes\nsneakers\n"
        "footwear\ntrainers\nair max\njordan\nshot.png\nNike Air");
    // Cycles 37 words with "common" between them, so counts grow large and 799 pair additions fall
    // on few distinct pairs. Many features then share buckets.
    QString longText;
    for (int i = 0; i < 400; ++i) {
        longText += QStringLiteral("word%1 common ").arg(i % 37);
    }
    QTest::newRow("long with many collisions") << longText;
}

void TestEmbedding::matchesReference()
{
    QFETCH(QString, text);
    const Embedding v = LocalHashingEmbeddingService().embed(text);
    QVERIFY(bitIdentical(v, referenceEmbed(text)));
    // A second, fresh instance must give the same bits.
    QVERIFY(bitIdentical(v, LocalHashingEmbeddingService().embed(text)));
    double squares = 0.0;
    for (const float x : v) {
        squares += double(x) * x;
    }
    QVERIFY(std::abs(squares - 1.0) < 1e-6);
}

void TestEmbedding::zeroVector_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("stop words and single letters") << QStringLiteral("The a of x I y AND");
    QTest::newRow("punctuation") << QStringLiteral("... !!! ---");
}

void TestEmbedding::zeroVector()
{
    QFETCH(QString, text);
    LocalHashingEmbeddingService service;
    const Embedding v = service.embed(text);
    QCOMPARE(v.size(), 256);
    QCOMPARE(nonZeroCount(v), 0);
    const Embedding other = service.embed(QStringLiteral("anything at all here"));
    double dot = 0.0;
    for (int i = 0; i < 256; ++i) {
        // The dot product with a zero vector must be exactly 0.0, whatever the other text embeds
        // to.
        dot += double(v[i]) * other[i];
    }
    QCOMPARE(dot, 0.0);
}

void TestEmbedding::caseDoesNotMatter()
{
    LocalHashingEmbeddingService service;
    QVERIFY(bitIdentical(service.embed(QStringLiteral("Quarterly REPORT draft")),
                         service.embed(QStringLiteral("quarterly report DRAFT"))));
}

void TestEmbedding::oneTokenIsOneElement()
{
    const QString token = QStringLiteral("receipt");
    const Embedding v = LocalHashingEmbeddingService().embed(token);
    // A single token has no pairs, so only its bucket is set. After normalization that bucket
    // holds exactly plus or minus one.
    QCOMPARE(nonZeroCount(v), 1);
    const quint32 h = LocalHashingEmbeddingService::_fnv1a(token);
    const float expected = (h & 131072u) ? -1.0f : 1.0f;
    QCOMPARE(v[int(h & 255u)], expected);
}

void TestEmbedding::repeatsWeighLogarithmically()
{
    // Four repeats weigh 1 + log2(4) = 3, the three pairs 0.6 each at the pair's bucket.
    const Embedding v = LocalHashingEmbeddingService().embed(QStringLiteral("ping ping ping ping"));
    const quint32 token = LocalHashingEmbeddingService::_fnv1a(QStringLiteral("ping"));
    const quint32 pair = LocalHashingEmbeddingService::_fnv1a(QStringLiteral("ping_ping"));
    const double tokenValue = ((token & 131072u) ? -3.0 : 3.0);
    double pairValue = 0.0;
    for (int i = 0; i < 3; ++i) {
        // The three 0.6 steps are rounded to float after each addition, as the service does.
        pairValue = double(float(pairValue + ((pair & 131072u) ? -0.6 : 0.6)));
    }
    QVERIFY((token & 255u) != (pair & 255u)); // the check below assumes separate buckets
    const double length = std::sqrt(tokenValue * tokenValue + pairValue * pairValue);
    // Worked value: |pair| is about 1.8, so the length is about sqrt(9 + 3.24) ≈ 3.499, and the
    // token bucket is about 0.857 in magnitude.
    QCOMPARE(v[int(token & 255u)], float(tokenValue / length));
    QCOMPARE(v[int(pair & 255u)], float(pairValue / length));
}

void TestEmbedding::encodeRoundTrip()
{
    const Embedding v = LocalHashingEmbeddingService().embed(QStringLiteral("round trip of bytes"));
    const QByteArray blob = EmbeddingService::encode(v);
    // 256 floats at 4 bytes each give 1024.
    QCOMPARE(blob.size(), 1024);
    const std::optional<Embedding> back = EmbeddingService::decode(blob);
    QVERIFY(back.has_value());
    QVERIFY(bitIdentical(*back, v));
}

void TestEmbedding::encodeIsLittleEndian()
{
    Embedding v(256, 0.0f);
    v[0] = 1.0f;    // 0x3F800000
    v[255] = -2.0f; // 0xC0000000
    const QByteArray blob = EmbeddingService::encode(v);
    QCOMPARE(blob.mid(0, 4), QByteArray::fromHex("0000803f"));
    QCOMPARE(blob.mid(1020, 4), QByteArray::fromHex("000000c0"));
    // v[255] starts at byte 255 * 4 = 1020, and every byte between the two set values must be
    // zero.
    QCOMPARE(blob.mid(4, 1016), QByteArray(1016, '\0'));
}

void TestEmbedding::decodeRejectsWrongSize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one short") << 1023;
    QTest::newRow("one float short") << 1020;
    QTest::newRow("one float long") << 1028;
}

void TestEmbedding::decodeRejectsWrongSize()
{
    QFETCH(int, size);
    const QByteArray blob(size, '\x01');
    QVERIFY(!EmbeddingService::decode(blob).has_value());
    // decode accepts only exactly 1024 bytes, but decodeAnySize keeps size / 4 whole floats. So
    // 1023 gives 255, 1028 gives 257 and 0 gives none.
    QCOMPARE(EmbeddingService::decodeAnySize(blob).size(), size / 4);
}

QTEST_GUILESS_MAIN(TestEmbedding)
#include "tst_embedding.moc"
