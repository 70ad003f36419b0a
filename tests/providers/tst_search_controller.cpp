/*
 * Tests SearchController and its Debouncer over the real SearchService and a SearchTestLibrary.
 * The service is subclassed to record every raw text it receives and to fail on demand.
 * setSearchText immediately publishes loading results carrying the parsed query, while the search
 * itself runs later from a timer, so tests wait with QTRY or qWait. onLibraryRevisionChanged
 * searches at once whenever there is text. Clearing, blank text and dispose reset the state or
 * cancel the pending search. The library clock is fixed, the service reads the time from it, and
 * the time zone is fixed as well.
 */
#include "providers/search_controller.h"
#include "services/search/search_test_library.h"
#include "support/fixed_time_zone.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

namespace {

// The real search, with a record of every text it was asked for.
class RecordingSearchService : public SearchService {
public:
    using SearchService::SearchService;

    // Records the text before checking `fail`, so failed attempts are counted too. `texts` is
    // mutable because search is const.
    Result<QList<Screenshot>> search(const QString& raw) const override
    {
        texts.append(raw);
        if (fail)
            return Error{ErrorKind::Database, QStringLiteral("disk I/O error")};
        return SearchService::search(raw);
    }

    mutable QStringList texts;
    bool fail = false;
};

struct Fixture {
    Fixture()
        : lib(QDateTime(QDate(2025, 3, 12), QTime(15, 30), Qt::LocalTime))
        , service(*lib.repository, lib.embeddings, lib.index, lib.personalization.get(),
                  [this] { return lib.m_now; })
    {
        invoice = lib.add({"Acme invoice", "receipt", {}, {}});
        favourite = lib.add({"starred board", "", {}, {}, true});
        // This row has "fav" in its title but is not a favourite, so a plain text match on "fav"
        // would break the favourites test.
        lib.add({"fav list", "", {}, {}, false});
    }

    SearchTestLibrary lib;
    RecordingSearchService service;
    qint64 invoice = 0;
    qint64 favourite = 0;
};

// Keeps result order, so comparisons check order as well as membership.
QList<qint64> ids(const SearchResults& results)
{
    QList<qint64> list;
    for (const Screenshot& s : results.items())
        list.append(s.id());
    return list;
}

} // namespace

class TestSearchController : public QObject {
    Q_OBJECT

private slots:
    // Fails the whole run early if kFixedTimeZone is not set, since date words in queries depend
    // on it.
    void initTestCase() { QVERIFY(kFixedTimeZone); }

    void debouncer()
    {
        Debouncer debouncer(std::chrono::milliseconds(30));
        QStringList ran;
        debouncer.call([&] { ran.append("first"); });
        // The second call within 30 ms replaces the first, so only "second" runs. Later, dispose
        // drops "third", and 80 ms is well past the delay.
        debouncer.call([&] { ran.append("second"); });
        QVERIFY(debouncer.isPending());
        QTRY_COMPARE(ran, QStringList{"second"});
        QVERIFY(!debouncer.isPending());

        debouncer.call([&] { ran.append("third"); });
        debouncer.dispose();
        QTest::qWait(80);
        QCOMPARE(ran, QStringList{"second"});
        // Still usable after dispose.
        debouncer.call([&] { ran.append("fourth"); });
        QTRY_COMPARE(ran, QStringList({"second", "fourth"}));
    }

    void initialState()
    {
        Fixture f;
        SearchController controller(f.service);
        QCOMPARE(controller.searchText(), QString());
        QCOMPARE(controller.results(), SearchResults());
        QVERIFY(!controller.isActive());
        QVERIFY(!controller.loading());
    }

    // Each text arrives 50 ms after the last, and exactly one search must follow. The controller's
    // delay must therefore exceed those gaps. If scheduling stretched a gap to 120 ms or more, a
    // search could fairly fire in between, so the test skips instead.
    void typingBurstSearchesOnce()
    {
        Fixture f;
        SearchController controller(f.service);
        QSignalSpy textSpy(&controller, &SearchController::searchTextChanged);

        QElapsedTimer gap;
        qint64 longestGap = 0;
        for (const char* text : {"i", "in", "inv"}) {
            if (gap.isValid())
                longestGap = std::max(longestGap, gap.restart());
            else
                gap.start();
            controller.setSearchText(text);
            // Loading from the first character on; nothing has been searched yet.
            QVERIFY(controller.loading());
            QCOMPARE(controller.results().query(), SearchQuery::parse(text));
            QVERIFY(controller.results().items().isEmpty());
            QVERIFY(f.service.texts.isEmpty());
            QTest::qWait(50);
        }
        longestGap = std::max(longestGap, gap.elapsed());
        if (longestGap >= 120)
            QSKIP("the machine is too busy to type 50 ms apart");

        QTRY_COMPARE(f.service.texts.size(), 1);
        QCOMPARE(f.service.texts, QStringList{"inv"});
        QVERIFY(!controller.loading());
        QCOMPARE(ids(controller.results()), QList<qint64>{f.invoice});
        QCOMPARE(textSpy.size(), 3);
        // Another 200 ms passes with no trailing search.
        QTest::qWait(200);
        QCOMPARE(f.service.texts.size(), 1);
    }

    void stateSequence()
    {
        Fixture f;
        SearchController controller(f.service);
        QSignalSpy resultsSpy(&controller, &SearchController::resultsChanged);

        // idle -> waiting
        controller.setSearchText("invoice");
        // The expected value is built from no items, the parsed query, and true.
        QCOMPARE(controller.results(), SearchResults({}, SearchQuery::parse("invoice"), true));
        // waiting -> showing
        QTRY_VERIFY(!controller.loading());
        QCOMPARE(ids(controller.results()), QList<qint64>{f.invoice});
        QVERIFY(controller.isActive());

        // showing -> waiting: the previous items stay on screen.
        controller.setSearchText("invoice acme");
        QVERIFY(controller.loading());
        QCOMPARE(ids(controller.results()), QList<qint64>{f.invoice});
        QCOMPARE(controller.results().query().text(), QString("invoice acme"));

        // waiting -> idle: reset at once and the scheduled search is cancelled.
        const qsizetype searches = f.service.texts.size();
        controller.setSearchText("");
        QCOMPARE(controller.results(), SearchResults());
        QTest::qWait(300);
        QCOMPARE(f.service.texts.size(), searches);
        QCOMPARE(controller.results(), SearchResults());
        // The results change at least once per transition: waiting, showing, waiting again, then
        // idle.
        QVERIFY(resultsSpy.size() >= 4);
    }

    void whiteSpaceIsEmpty()
    {
        Fixture f;
        SearchController controller(f.service);
        controller.setSearchText("invoice");
        QTRY_VERIFY(!controller.loading());
        // Whitespace-only text resets like empty text, so only the earlier "invoice" search is
        // ever made.
        controller.setSearchText("   \t");
        QCOMPARE(controller.results(), SearchResults());
        QTest::qWait(250);
        QCOMPARE(f.service.texts.size(), 1);
    }

    void clearResets()
    {
        Fixture f;
        SearchController controller(f.service);
        controller.setSearchText("invoice");
        QTRY_VERIFY(!controller.loading());
        controller.clear();
        QCOMPARE(controller.searchText(), QString());
        QCOMPARE(controller.results(), SearchResults());
    }

    void favouritesOnlyIsSearched()
    {
        Fixture f;
        SearchController controller(f.service);
        controller.setSearchText("is:fav");
        // A filter alone makes the controller active, and the raw text reaches the service
        // unchanged.
        QVERIFY(controller.isActive());
        QTRY_VERIFY(!controller.loading());
        QCOMPARE(f.service.texts, QStringList{"is:fav"});
        for (const Screenshot& s : controller.results().items())
            QVERIFY(s.isFavorite());
    }

    void publishedQueryIsTyped()
    {
        Fixture f;
        SearchController controller(f.service);
        controller.setSearchText("invoice last week");
        QTRY_VERIFY(!controller.loading());
        QCOMPARE(controller.results().query().text(), QString("invoice last week"));
        // "last week" stays in the query text; no category and no lower date bound are set.
        QVERIFY(!controller.results().query().category());
        QVERIFY(!controller.results().query().after());
    }

    void libraryChangeWhileEmptyDoesNothing()
    {
        Fixture f;
        SearchController controller(f.service);
        QSignalSpy resultsSpy(&controller, &SearchController::resultsChanged);
        controller.onLibraryRevisionChanged();
        QVERIFY(f.service.texts.isEmpty());
        QCOMPARE(resultsSpy.size(), 0);
    }

    // With results showing, a library change searches synchronously: one resultsChanged, no
    // loading phase, and a second recorded text.
    void libraryChangeWhileShowingReplacesResults()
    {
        Fixture f;
        SearchController controller(f.service);
        controller.setSearchText("invoice");
        QTRY_VERIFY(!controller.loading());
        const qint64 added = f.lib.add({"second invoice", "receipt", {}, {}});

        QSignalSpy resultsSpy(&controller, &SearchController::resultsChanged);
        controller.onLibraryRevisionChanged();
        // At once, without a loading phase.
        QCOMPARE(resultsSpy.size(), 1);
        QVERIFY(!controller.loading());
        QVERIFY(ids(controller.results()).contains(added));
        QCOMPARE(f.service.texts.size(), 2);
    }

    void libraryChangeWhileWaiting()
    {
        Fixture f;
        SearchController controller(f.service);
        controller.setSearchText("invoice");
        // The immediate search clears loading, yet the debounced one still fires later, making
        // two.
        controller.onLibraryRevisionChanged();
        // Searched at once; the scheduled search still follows.
        QCOMPARE(f.service.texts, QStringList{"invoice"});
        QVERIFY(!controller.loading());
        QTRY_COMPARE(f.service.texts.size(), 2);
    }

    void failingSearchLeavesState()
    {
        Fixture f;
        SearchController controller(f.service);
        controller.setSearchText("invoice");
        QTRY_VERIFY(!controller.loading());
        const SearchResults shown = controller.results();

        f.service.fail = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("search failed"));
        controller.setSearchText("invoice acme");
        // A failed search logs a warning, leaves loading true and keeps the earlier items.
        QTRY_COMPARE(f.service.texts.size(), 2);
        QVERIFY(controller.loading());
        QCOMPARE(ids(controller.results()), ids(shown));

        // The next change searches again.
        f.service.fail = false;
        // The next change schedules a fresh search, which succeeds and clears loading: three texts
        // in all.
        controller.setSearchText("invoice acm");
        QTRY_VERIFY(!controller.loading());
        QCOMPARE(f.service.texts.size(), 3);
    }

    void disposeCancels()
    {
        Fixture f;
        SearchController controller(f.service);
        controller.setSearchText("invoice");
        // After dispose, neither the scheduled search nor a library change reaches the service.
        controller.dispose();
        QTest::qWait(250);
        QVERIFY(f.service.texts.isEmpty());
        controller.onLibraryRevisionChanged();
        QVERIFY(f.service.texts.isEmpty());
    }

    // Since a failed search leaves loading true, each QTRY_VERIFY here passes only if the search
    // returns successfully.
    void hostileTexts()
    {
        Fixture f;
        SearchController controller(f.service);
        QString huge;
        // Repeats the fragment until the text reaches 1 << 20, that is 1,048,576 characters.
        while (huge.size() < (1 << 20))
            huge += QStringLiteral("\"NEAR( title:x \x01 ");
        for (const QString& text : {huge, QStringLiteral("AND OR"), QStringLiteral("\"\"\"")}) {
            controller.setSearchText(text);
            QTRY_VERIFY(!controller.loading());
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchController)
#include "tst_search_controller.moc"
