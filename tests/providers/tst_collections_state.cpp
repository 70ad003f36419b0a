// collectionByIdProvider, the palette of new collections and the name rule.
#include "providers/collections_state.h"
#include "support/must.h"

#include "data/db/app_database.h"
#include "data/repositories/collection_repository.h"
#include "platform/credential_store.h"
#include "providers/service_graph.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Tests the eight-colour palette for new collections, the rule that trims names and rejects blank
// ones, and the one shared entry per id that collectionByIdProvider keeps in step with the
// repository.
class TestCollectionsState : public QObject {
    Q_OBJECT

private slots:
    void paletteRepeatsEveryEight_data();
    void paletteRepeatsEveryEight();
    void acceptedNames_data();
    void acceptedNames();
    void entryPerIdFollowsTheStore();
};

// The colour depends on how many collections already exist, cycling through eight: 8 and 16 wrap
// around to the first, and 12 gives 12 mod 8 = 4, the fifth colour.
void TestCollectionsState::paletteRepeatsEveryEight_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<uint>("color");
    QTest::newRow("first is blue") << 0 << 0xFF3B82F6u;
    QTest::newRow("second is navy") << 1 << 0xFF1E3A8Au;
    QTest::newRow("eighth is slate") << 7 << 0xFF64748Bu;
    QTest::newRow("ninth is blue again") << 8 << 0xFF3B82F6u;
    QTest::newRow("seventeenth is blue") << 16 << 0xFF3B82F6u;
    QTest::newRow("thirteenth is pink") << 12 << 0xFFEC4899u;
}

void TestCollectionsState::paletteRepeatsEveryEight()
{
    QFETCH(int, existing);
    QFETCH(uint, color);
    QCOMPARE(CollectionPalette::colorFor(existing), QRgb(color));
}

void TestCollectionsState::acceptedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("accepted"); // null: ignored
    QTest::newRow("plain") << "Receipts"
                           << "Receipts";
    QTest::newRow("spaces around") << "  Receipts  "
                                   << "Receipts";
    // Only whitespace at the ends is trimmed; the line break inside the name stays.
    QTest::newRow("inner line break kept") << "\nTax\n2025\t"
                                           << "Tax\n2025";
    QTest::newRow("right to left and emoji")
        << QString::fromUtf8(" קבלות 🧾 ") << QString::fromUtf8("קבלות 🧾");
    // Empty or all-whitespace input gives no name at all.
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("blank") << " \t\n " << QString();
}

void TestCollectionsState::acceptedNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, accepted);
    const std::optional<QString> name = acceptedCollectionName(typed);
    QCOMPARE(name.has_value(), !accepted.isNull());
    if (name) {
        QCOMPARE(*name, accepted);
    }
}

void TestCollectionsState::entryPerIdFollowsTheStore()
{
    QTemporaryDir dir;
    // The graph gets a real database in a temporary directory, in-memory credentials and no OCR.
    std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.filePath("db"));
    QSettings preferences(dir.filePath("preferences.ini"), QSettings::IniFormat);
    InMemoryCredentialStore credentials;
    ServiceGraph::Roots roots;
    roots.database = db.get();
    roots.preferences = &preferences;
    roots.supportDirectory = dir.path();
    roots.credentials = &credentials;
    roots.ocrMode = ServiceGraph::OcrMode::None;
    ServiceGraph graph(std::move(roots));
    graph.changeFeedProvider();
    CollectionRepository& repository = graph.collectionRepositoryProvider();
    const qint64 id = must(repository.create("Trips", 0xFF0D9488));

    std::shared_ptr<CollectionByIdState> entry = graph.collectionByIdProvider(id);
    QVERIFY(entry->value().has_value());
    QCOMPARE(entry->value()->name(), QString("Trips"));
    // One entry per id while watched.
    QCOMPARE(graph.collectionByIdProvider(id).get(), entry.get());
    // An id that matches no collection still yields an entry, one with no value.
    QVERIFY(!graph.collectionByIdProvider(-1)->value().has_value());

    QSignalSpy changed(entry.get(), &ComputedEntryBase::changed);
    must(repository.rename(id, "Journeys"));
    // Retried until the entry picks up the rename.
    QTRY_COMPARE(entry->value()->name(), QString("Journeys"));
    must(repository.deleteCollection(id));
    QTRY_VERIFY(!entry->value().has_value());
    // At least two change signals: one for the rename and one for the delete.
    QVERIFY(changed.count() >= 2);

    // Dropped when nothing watches it: the next one is a fresh read.
    const std::weak_ptr<CollectionByIdState> watcher = entry;
    entry.reset();
    // The graph holds no strong reference of its own, so resetting the last holder frees the
    // entry.
    QVERIFY(watcher.expired());
    const qint64 again = must(repository.create("Again"));
    QCOMPARE(graph.collectionByIdProvider(again)->value()->name(), QString("Again"));
}

QTEST_MAIN(TestCollectionsState)
#include "tst_collections_state.moc"
