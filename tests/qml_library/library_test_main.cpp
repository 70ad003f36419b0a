/*
 * Runs the library-screen Quick tests over a ServiceGraph built on a temporary folder of generated
 * images. At construction, LibraryTestFixture writes sixteen images plus an empty and a corrupt
 * file, opens a database and preferences there, and builds a graph without text recognition or
 * backend. Setup then creates the view models, has the fixture bind them to the graph, and exposes
 * the fixture and render folder to QML. Tests call `reset` to replace all rows with a named
 * scenario. The other invokables read counts or the clipboard, or push empty-state inputs straight
 * into the library view model.
 */
#include "app/graph_binding.h"
#include "app/library_view_model.h"
#include "app/qml_types.h"
#include "app/theme/app_fonts.h"
#include "app/ui_models.h"
#include "data/db/app_database.h"
#include "data/repositories/screenshot_repository.h"
#include "platform/credential_store.h"
#include "providers/library_state.h"
#include "providers/service_graph.h"
#include "support/library_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <algorithm>

// The library screens over a real graph on a generated library: images that look like
// screenshots, rows that point at them, and a few that point at trouble (a deleted folder, an
// empty file, a corrupt file, a picture claiming 20,000 by 20,000 pixels). QML reaches it as
// `fixture`; rendered screenshots of the interface go to `renderDir`.
class LibraryTestFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString imageFolder READ imageFolder CONSTANT)

public:
    explicit LibraryTestFixture(QObject* parent = nullptr)
        : QObject(parent)
    {
        // Set before anything is built, so code using the standard cache location writes inside
        // the temporary folder.
        qputenv("XDG_CACHE_HOME", m_dir.filePath("cache").toUtf8());
        QDir().mkpath(imageFolder());
        const QSize sizes[] = {{1920, 1080}, {1440, 900}, {1080, 1920}, {1280, 1280},
                               {2560, 1080}, {900, 1400}, {1600, 1000}, {1366, 768}};
        for (int i = 0; i < 16; ++i) {
            // Image i uses `sizes[i % 8]` halved. For example, i = 10 uses 1080×1920 and writes
            // 540×960, while 1080×1920 is recorded, since every listed size is even.
            const QSize size = sizes[i % int(std::size(sizes))] / 2;
            const QString path = QDir(imageFolder()).filePath(QStringLiteral("shot-%1.png").arg(i));
            LibraryFixture::writeScreenshot(path, i, size);
            m_images.append({path, size * 2});
        }
        // A zero-byte file. The temporary QFile closes at the end of the statement.
        QFile(QDir(imageFolder()).filePath("empty.png")).open(QIODevice::WriteOnly);
        QFile corrupt(QDir(imageFolder()).filePath("corrupt.png"));
        corrupt.open(QIODevice::WriteOnly);
        // The name and the first bytes look like a PNG, but the rest is text, so it cannot be read
        // as an image.
        corrupt.write("\x89PNG\r\n\x1a\nthis is not the rest of a picture");
        corrupt.close();

        m_db = AppDatabase::open(m_dir.filePath("db"));
        m_preferences =
            std::make_unique<QSettings>(m_dir.filePath("preferences.ini"), QSettings::IniFormat);
        ServiceGraph::Roots roots;
        roots.database = m_db.get();
        roots.preferences = m_preferences.get();
        roots.supportDirectory = m_dir.path();
        // No backend client or secrets are set in the roots, so this graph is local-only.
        roots.credentials = &m_credentials;
        roots.ocrMode = ServiceGraph::OcrMode::None;
        m_graph = std::make_unique<ServiceGraph>(std::move(roots));
    }

    void bind(UiModels& models)
    {
        // `setEmptyStateSources` needs this to have run, since `m_models` starts null. The two
        // provider calls are made only for their effect on the graph; their results are unused.
        m_models = &models;
        m_binding = std::make_unique<GraphBinding>(models, *m_graph);
        m_graph->changeFeedProvider();
        m_graph->searchInteractionTrackerProvider();
    }

    QString imageFolder() const { return m_dir.filePath("Screenshots"); }

    // Replaces the library with one of the scenarios: "empty", "one", "library" (30 screenshots
    // over ten days and seven categories, a third of them favourites) or "troubled" (good ones
    // and the broken ones). Every view re-reads at once.
    Q_INVOKABLE void reset(const QString& scenario)
    {
        ScreenshotRepository& repository = m_graph->screenshotRepositoryProvider();
        // Rows are deleted with SQL rather than through the repository. "empty" and any unknown
        // name leave the table empty. `m_used` is not cleared, so later resets copy the images
        // under new names.
        m_db->execute(QStringLiteral("DELETE FROM screenshots"));
        // Just after midnight the newest rows would fall on yesterday and "Today" would be empty.
        const QDateTime startOfToday(QDate::currentDate(), QTime(1, 0));
        // At 00:20 this gives 01:00, so a row placed ten minutes earlier still falls on today.
        const QDateTime now = std::max(QDateTime::currentDateTime(), startOfToday);
        // Seven categories with falling counts (9, 7, 5, 4, 3, 1, 1), each row titled after what
        // its category holds.
        struct Kind {
            int rows;
            const char* category;
            QStringList titles;
        };
        // The counts add up to exactly 30 rows.
        const QList<Kind> kinds{
            {9, "receipt", {"Invoice from Northwind Traders", "Receipt for office chairs"}},
            {7, "code", {"Build pipeline failure", "Stack trace in payment service"}},
            {5, "chat", {"Team standup notes"}},
            {4, "design", {"Landing page mockup", "Design review comments"}},
            {3, "travel", {"Flight booking to Lisbon"}},
            {1, "finance", {"Quarterly revenue dashboard"}},
            {1, "music", {"Playlist for focus"}}};
        LibraryFixture::inTransaction(*m_db, [&] {
            if (scenario == QLatin1String("one")) {
                add(repository, 0, now.addSecs(-600), "Invoice from Northwind Traders", "receipt",
                    false);
            } else if (scenario == QLatin1String("library")) {
                // Interleaved, newest first: a few today, then spread over ten days.
                QList<std::pair<QString, QString>> rows;
                // Each round takes one row from every kind with rows left: 7, 7, 5, 4, 3, 2 and 2,
                // which reaches 30 after round six. Titles alternate by round within a kind.
                for (int round = 0; rows.size() < 30; ++round) {
                    for (const Kind& kind : kinds) {
                        if (round < kind.rows) {
                            rows.append({kind.titles.at(round % kind.titles.size()),
                                         QString::fromLatin1(kind.category)});
                        }
                    }
                }
                for (int i = 0; i < rows.size(); ++i) {
                    // Row i lies 7·i hours and five minutes back: row 0 at five minutes ago, row
                    // 29 at 203 hours and five minutes ago.
                    const QDateTime taken = now.addSecs(-i * 7 * 3600 - 300);
                    // Rows 16 to 29 reuse images and so get copies. Rows with i % 3 == 1 (1, 4, …
                    // 28) are favourites, 10 of the 30.
                    add(repository, i % m_images.size(), taken, rows.at(i).first, rows.at(i).second,
                        i % 3 == 1);
                }
            } else if (scenario == QLatin1String("troubled")) {
                // The four middle rows record sizes their files do not back: a path in a folder
                // that was never created, the empty file, the corrupt file and the oversized
                // header.
                add(repository, 0, now.addSecs(-60), "A good one", "code", false);
                addPath(repository, m_dir.filePath("deleted-folder/gone.png"), now.addSecs(-120),
                        "In a deleted folder", {1920, 1080});
                addPath(repository, QDir(imageFolder()).filePath("empty.png"), now.addSecs(-180),
                        "An empty file", {1920, 1080});
                addPath(repository, QDir(imageFolder()).filePath("corrupt.png"), now.addSecs(-240),
                        "A corrupt file", {1280, 720});
                addPath(repository, hugeImage(), now.addSecs(-300), "Twenty thousand square",
                        {20000, 20000});
                add(repository, 1, now.addSecs(-360), "Another good one", "code", false);
            }
        });
        // Bumping the revision is what makes bound views re-read after the direct table changes.
        m_graph->libraryRevisionProvider().increment();
    }

    Q_INVOKABLE int favoriteCount() const
    {
        LibraryFilter favourites;
        favourites.favoritesOnly = true;
        // A failed count returns -1, so a test can tell a failure from zero favourites.
        return int(m_graph->screenshotRepositoryProvider().count(favourites).valueOr(-1));
    }

    Q_INVOKABLE void setEmptyStateSources(const QStringList& folders, bool paused, int queued,
                                          const QString& current)
    {
        LibraryViewModel& library = m_models->library();
        library.setWatchedFolders(folders);
        library.setIndexingPaused(paused);
        IndexingStatus status;
        status.queued = queued;
        // An empty `current` leaves the status's current file at its default.
        if (!current.isEmpty()) {
            status.currentFile = current;
        }
        // These values go straight to the view model and bypass the graph.
        library.setIndexingStatus(status);
    }

    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }

private:
    struct Image {
        QString path;
        QSize size;
    };

    void add(ScreenshotRepository& repository, int image, const QDateTime& taken,
             const QString& title, const QString& category, bool favourite)
    {
        LibraryFixture::Row row;
        row.path = m_images.at(image).path;
        // The same image may be shown by several rows: give each its own path.
        if (m_used.contains(row.path)) {
            // For example, the second use of "shot-3.png" with 17 paths used becomes
            // "shot-3-17.png". The growing set size keeps the suffixes distinct.
            const QString copy = row.path.chopped(4) + QStringLiteral("-%1.png").arg(m_used.size());
            QFile::copy(row.path, copy);
            row.path = copy;
        }
        m_used.insert(row.path);
        row.takenAt = taken;
        row.title = title;
        row.category = category;
        // Every row's text starts with its title followed by the same two lines.
        row.ocrText = title + QStringLiteral("\nTotal due 1,280.00 EUR\nThank you for your order.");
        row.size = m_images.at(image).size;
        row.favorite = favourite;
        LibraryFixture::addRow(repository, row);
    }

    void addPath(ScreenshotRepository& repository, const QString& path, const QDateTime& taken,
                 const QString& title, QSize size)
    {
        LibraryFixture::Row row;
        row.path = path;
        row.takenAt = taken;
        row.title = title;
        // These rows get no text and are never favourites. The size is only what the row records,
        // whatever the file holds.
        row.category = QStringLiteral("code");
        row.size = size;
        LibraryFixture::addRow(repository, row);
    }

    // A PNG whose header claims 20,000 by 20,000 pixels.
    QString hugeImage()
    {
        const QString path = QDir(imageFolder()).filePath("huge.png");
        QFile file(path);
        // The file is rewritten on each call, and its path is returned even if opening fails.
        if (file.open(QIODevice::WriteOnly)) {
            file.write(LibraryFixture::pngClaiming(20000, 20000));
        }
        return path;
    }

    // Members are destroyed in reverse order, so the binding goes before the graph, the graph
    // before the database and preferences, and the temporary folder last.
    QTemporaryDir m_dir;
    QList<Image> m_images;
    QSet<QString> m_used;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<QSettings> m_preferences;
    InMemoryCredentialStore m_credentials;
    std::unique_ptr<ServiceGraph> m_graph;
    std::unique_ptr<GraphBinding> m_binding;
    UiModels* m_models = nullptr;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        AppFonts::load();
        QGuiApplication::setFont(AppFonts::body(14));
        // A fixed English (US) locale keeps formatted dates and numbers the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // The fixture is parented to the engine, so it lives as long as the engine. Binding waits
        // until the models exist and have been exposed.
        auto* fixture = new LibraryTestFixture(engine);
        QmlTypes::prepareEngine(*engine);
        auto* models = new UiModels(engine);
        models->expose(*engine->rootContext());
        fixture->bind(*models);
        const QString renderDir = QStringLiteral(LORIMEK_RENDER_DIR);
        QDir().mkpath(renderDir);
        engine->rootContext()->setContextProperty(QStringLiteral("renderDir"), renderDir);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), fixture);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(lorimek_library_ui, Setup)

#include "library_test_main.moc"
