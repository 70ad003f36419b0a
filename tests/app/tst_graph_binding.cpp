/*
 * Checks that GraphBinding links the view models in UiModels to a real ServiceGraph in both
 * directions. Each test builds a Harness: a temporary folder holding a database and a preferences
 * file, an in-memory credential store and a fake backend client, which is wired in as the backend
 * only when asked, with a session already set if requested. A test then acts on one side, a view
 * model or a graph provider, and checks the other. It uses QTRY where the change arrives on a
 * later turn of the event loop.
 */
#include "app/graph_binding.h"
#include "app/nav_items_model.h"
#include "app/router.h"
#include "app/search_bar_model.h"
#include "app/shell_model.h"
#include "app/ui_models.h"
#include "app/update_banner_model.h"
#include "app/viewer_state.h"
#include "data/db/app_database.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"
#include "platform/credential_store.h"
#include "providers/library_state.h"
#include "providers/search_controller.h"
#include "providers/service_graph.h"
#include "services/update/update_state.h"
#include "support/fake_backend_client.h"
#include "support/must.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The view models over a real graph on a fresh library in a temporary folder.
struct Harness {
    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir exists before the database and
    // preferences paths are taken from it.
    std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.filePath("db"));
    QSettings preferences{dir.filePath("preferences.ini"), QSettings::IniFormat};
    InMemoryCredentialStore credentials;
    FakeBackendClient backend;
    std::unique_ptr<ServiceGraph> graph;
    UiModels models;
    std::unique_ptr<GraphBinding> binding;

    // withBackend decides whether the graph gets a backend client and secrets at all; withSession
    // sets a session on the fake client before the graph is built, so the graph sees a user from
    // the start.
    explicit Harness(bool withBackend, bool withSession = false)
    {
        if (withSession) {
            AuthSession session;
            session.accessToken = QStringLiteral("token");
            session.user.id = QStringLiteral("u1");
            session.user.email = QStringLiteral("ada@example.com");
            // The event is InitialSession, not the SignedIn used when a user signs in during a
            // test.
            backend.setSession(session, AuthEvent::InitialSession);
        }
        ServiceGraph::Roots roots;
        roots.database = db.get();
        roots.preferences = &preferences;
        roots.supportDirectory = dir.path();
        roots.credentials = &credentials;
        roots.ocrMode = ServiceGraph::OcrMode::None;
        if (withBackend) {
            roots.backendClient = &backend;
            roots.secrets = AppSecrets("https://abcdref.supabase.co", "sb_publishable_x");
        }
        graph = std::make_unique<ServiceGraph>(std::move(roots));
        // The binding needs both the models and the graph, so it is made last; being declared
        // last, it is also destroyed before them.
        binding = std::make_unique<GraphBinding>(models, *graph);
    }
};

class TestGraphBinding : public QObject {
    Q_OBJECT

private slots:
    void localOnlyOpensTheShell();
    void backendWithoutSessionHoldsOnAuth();
    void backendWithSessionShowsTheUser();
    void searchTextBothWays();
    void searchResultCountReachesTheBar();
    void viewerUsesTheSelectedScreenshot();
    void railFollowsIndexingAndCollections();
    void dismissReachesTheGraph();
};

void TestGraphBinding::localOnlyOpensTheShell()
{
    Harness h(false);
    QCOMPARE(h.models.router().location(), QStringLiteral("/"));
    QVERIFY(!h.models.router().backendConfigured());
    QVERIFY(!h.models.shell().signedIn());
    // Nobody can sign in: the rail's profile entry stands for the local library.
    QVERIFY(h.models.shell().localOnly());
    QCOMPARE(h.models.shell().profileName(), QStringLiteral("Local library"));
}

void TestGraphBinding::backendWithoutSessionHoldsOnAuth()
{
    Harness h(true);
    QVERIFY(!h.models.shell().localOnly());
    // With a backend and no session the router holds on /auth; the later SignedIn event moves it
    // to / only once the binding has passed it on, hence QTRY.
    QCOMPARE(h.models.router().location(), QStringLiteral("/auth"));
    AuthSession session;
    session.accessToken = QStringLiteral("token");
    session.user.email = QStringLiteral("ada@example.com");
    h.backend.setSession(session, AuthEvent::SignedIn);
    QTRY_COMPARE(h.models.router().location(), QStringLiteral("/"));
}

void TestGraphBinding::backendWithSessionShowsTheUser()
{
    Harness h(true, true);
    QCOMPARE(h.models.router().location(), QStringLiteral("/"));
    // signedIn turns true only after the session reaches the models; the harness's session has no
    // full name, and the profile's second line stays empty.
    QTRY_VERIFY(h.models.shell().signedIn());
    QCOMPARE(h.models.shell().profileSecondLine(), QString());
}

void TestGraphBinding::searchTextBothWays()
{
    Harness h(false);
    SearchController& controller = h.graph->searchControllerProvider();
    // Starting from /favorites shows that typing a search brings the router back to /.
    h.models.router().go(QStringLiteral("/favorites"));
    h.models.search().edit(QStringLiteral("invoice"));
    QCOMPARE(controller.searchText(), QStringLiteral("invoice"));
    QCOMPARE(h.models.router().location(), QStringLiteral("/"));
    // Clearing the text on the controller also clears the bar, so the text travels both ways.
    controller.setSearchText(QString());
    QCOMPARE(h.models.search().text(), QString());
}

void TestGraphBinding::searchResultCountReachesTheBar()
{
    Harness h(false);
    ScreenshotRepository& screenshots = h.graph->screenshotRepositoryProvider();
    for (const QString& name : {QStringLiteral("invoice-a.png"), QStringLiteral("holiday.png")}) {
        // Two indexed screenshots, of which only the first has invoice in its title and search
        // text.
        IndexResult result;
        result.id = must(screenshots.upsertDiscovered(name, 10, "/shots", "/shots/" + name,
                                                      QDateTime::currentDateTime()));
        result.title = name.startsWith("invoice") ? "Invoice 2044" : "Beach holiday";
        result.category = name.startsWith("invoice") ? "receipt" : "travel";
        result.searchMemory = result.title;
        must(screenshots.saveIndexResult(result));
    }
    SearchBarModel& bar = h.models.search();
    QVERIFY(!bar.resultsActive());
    bar.edit(QStringLiteral("invoice"));
    // Results arrive after the search has run, hence QTRY; the count of 1 is the invoice shot
    // alone.
    QTRY_VERIFY(bar.resultsActive());
    QCOMPARE(bar.resultCount(), 1);
    bar.clear();
    QTRY_VERIFY(!bar.resultsActive());
}

void TestGraphBinding::viewerUsesTheSelectedScreenshot()
{
    Harness h(false);
    // Opens a two-item list at index 0, so the selection starts at id 5.
    h.models.viewer().openFrom({QVariantMap{{"id", 5}, {"path", "/a.png"}, {"title", "A"}},
                                QVariantMap{{"id", 6}, {"path", "/b.png"}, {"title", "B"}}},
                               0);
    SelectedScreenshotState& selected = h.graph->selectedScreenshotProvider();
    QCOMPARE(selected.screenshot()->id(), qint64(5));
    // The right arrow steps to the next item, id 6; Escape then closes the viewer and clears the
    // selected screenshot.
    QVERIFY(h.models.shell().handleKey(Qt::Key_Right, Qt::NoModifier));
    QCOMPARE(selected.screenshot()->id(), qint64(6));
    QVERIFY(h.models.shell().handleKey(Qt::Key_Escape, Qt::NoModifier));
    QVERIFY(!selected.screenshot().has_value());
}

void TestGraphBinding::railFollowsIndexingAndCollections()
{
    Harness h(false);
    // With nothing queued the rail shows the finished text; setting 3 queued changes it at once,
    // with no wait.
    QCOMPARE(h.models.shell().indexingText(), QStringLiteral("All screenshots indexed"));
    IndexingStatus status;
    status.queued = 3;
    h.graph->indexingStatusProvider().set(status);
    QCOMPARE(h.models.shell().indexingText(), QString::fromUtf8("Indexing 3 queued\u2026"));

    h.models.shell().shellShown(); // starts the change feed
    must(h.graph->collectionRepositoryProvider().create(QStringLiteral("Receipts")));
    must(h.graph->collectionRepositoryProvider().create(QStringLiteral("Travel")));
    // The collections badge counts both new collections once the change feed delivers them.
    QTRY_COMPARE(h.models.shell().navItems()->badgeFor(QStringLiteral("/collections")), 2);
}

void TestGraphBinding::dismissReachesTheGraph()
{
    Harness h(false);
    h.models.update().dismiss();
    // Dismissing on the update model sets the graph's dismissed state straight away, so no wait is
    // needed.
    QVERIFY(h.graph->updateBannerDismissedProvider().dismissed());
}

QTEST_GUILESS_MAIN(TestGraphBinding)
#include "tst_graph_binding.moc"
