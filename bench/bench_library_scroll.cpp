// Opens the dashboard of the real window on generated libraries whose rows point at real
// 1920x1080 PNG screenshots and measures what scrolling it costs:
//  - first cards painted after the page is shown, on a large library (default 100,000 rows);
//  - frame times (QQuickWindow::frameSwapped) while the window stands still (asked for a frame
//    every frame; the software renderer then draws nothing), while it stands still with the
//    grid's area drawn in full every frame (as a renderer on a graphics device draws it), and
//    while the grid scrolls to the end of a 10,000-row library and back;
//  - resident memory while scrolling;
//  - full-size decodes: the first visit to the first cards, each card left in view until its
//    image shows, then the same cards again after a restart (only the thumbnail cache left).
// Each measurement runs in a fresh process of this program. Runs under Xvfb when there is no
// display. Release build only.
//
//   bench_library_scroll [--dir DIR] [--rows 10000] [--big-rows 100000] [--distinct 300]
//                        [--step 120] [--settled-cards 360] [--only first-paint|settled|scroll]
//                        [--cold-shaders]
//
// DIR keeps the generated libraries and images between runs (default: a folder in /tmp); every
// run works on a fresh copy of the database and a fresh thumbnail cache. The software renderer's
// compiled shaders stay in DIR too, as they stay between launches of the application, unless
// --cold-shaders is given.

#include "app/graph_binding.h"
#include "app/lorimek_app.h"
#include "app/scene_graph_choice.h"
#include "bench_library.h"
#include "bench_support.h"
#include "core/utils/event_loop_monitor.h"
#include "core/utils/thumbnail_cache.h"
#include "platform/credential_store.h"
#include "providers/service_graph.h"
#include "support/library_fixture.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Every frame until the first cards, with QT_LOGGING_RULES="lorimek.bench.frames.debug=true".
Q_LOGGING_CATEGORY(lcFrames, "lorimek.bench.frames", QtWarningMsg)

qint64 residentKiB()
{
    return bench::statusKiB(QStringLiteral("/proc/self/status"), "VmRSS:");
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype at =
        std::clamp<qsizetype>(qsizetype(p * double(values.size() - 1) + 0.5), 0, values.size() - 1);
    return values.at(at);
}

// ---- the library ---------------------------------------------------------------------------

// `distinct` generated screenshots under DIR/images, made when missing.
QStringList images(const QString& dir, int distinct)
{
    const QString folder = dir + QStringLiteral("/images");
    QDir().mkpath(folder);
    QStringList paths;
    int made = 0;
    for (int i = 0; i < distinct; ++i) {
        const QString path = folder + QStringLiteral("/shot-%1.png").arg(i);
        if (!QFile::exists(path)) {
            LibraryFixture::writeScreenshot(path, i, QSize(1920, 1080));
            ++made;
        }
        paths.append(path);
    }
    if (made > 0)
        std::printf("generated %d screenshots of 1920x1080\n", made);
    return paths;
}

// A copy of the generated library of `rows` under `runDir`/db whose rows point at one file each
// (DIR/links-<rows>/<id>.png, links to the distinct images), so that every card has its own
// file and its own thumbnail.
void prepareRun(const QString& dir, int rows, int distinct, const QString& runDir)
{
    const QString templateDb = bench::libraryTemplate(dir, rows);
    const QStringList sources = images(dir, distinct);
    const QString links = dir + QStringLiteral("/links-%1").arg(rows);
    QDir().mkpath(links);
    if (!QFile::exists(links + QStringLiteral("/%1.png").arg(rows))) {
        for (int id = 1; id <= rows; ++id) {
            const QString link = links + QStringLiteral("/%1.png").arg(id);
            QFile::remove(link);
            QFile::link(sources.at(id % sources.size()), link);
        }
    }
    QDir().mkpath(runDir + QStringLiteral("/db"));
    QFile::copy(templateDb, runDir + QStringLiteral("/db/lorimek.db"));
    auto db = AppDatabase::open(runDir + QStringLiteral("/db"));
    db->execute(QStringLiteral("UPDATE screenshots SET folder = '%1', "
                               "path = '%1/' || id || '.png', file_name = id || '.png'")
                    .arg(links));
    db->dispose();
}

// ---- one measurement, in its own process ---------------------------------------------------

// Items of a QML type in the visual tree (pages and delegates are not QObject children, and
// pages rename their grids).
void collect(QQuickItem* item, const QByteArray& type, QList<QQuickItem*>& found)
{
    if (QByteArray(item->metaObject()->className()).startsWith(type + "_QMLTYPE"))
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, type, found);
}

QList<QQuickItem*> itemsOfType(QQuickItem* root, const QByteArray& type)
{
    QList<QQuickItem*> found;
    collect(root, type, found);
    return found;
}

// The real window over a graph on the run's library, as main() builds it (local-only mode).
class Window {
public:
    explicit Window(const QString& runDir)
        : m_db(AppDatabase::open(runDir + QStringLiteral("/db")))
        , m_preferences(runDir + QStringLiteral("/preferences.ini"), QSettings::IniFormat)
    {
        ServiceGraph::Roots roots;
        roots.database = m_db.get();
        roots.preferences = &m_preferences;
        roots.supportDirectory = runDir;
        roots.credentials = &m_credentials;
        roots.ocrMode = ServiceGraph::OcrMode::None;
        m_graph = std::make_unique<ServiceGraph>(std::move(roots));
        if (!m_ui.load())
            qFatal("the window could not be built");
        m_binding = std::make_unique<GraphBinding>(m_ui.models(), *m_graph);
        QObject::connect(
            m_ui.window(), &QQuickWindow::frameSwapped, m_ui.window(), [this]() { onFrame(); },
            Qt::DirectConnection);
    }

    QQuickWindow& window() const { return *m_ui.window(); }
    void showInterface() { m_ui.showInterface(); }

    // The dashboard's grid, once it exists and is visible.
    QQuickItem* grid() const
    {
        for (QQuickItem* item : itemsOfType(window().contentItem(), "ScreenshotGrid")) {
            if (item->isVisible() && item->property("cardCount").toInt() > 0)
                return item;
        }
        return nullptr;
    }
    QList<QQuickItem*> cardsInView() const
    {
        QList<QQuickItem*> shown;
        QQuickItem* flickable = grid();
        if (!flickable)
            return shown;
        const QRectF view(0, flickable->property("contentY").toReal(), flickable->width(),
                          flickable->height());
        for (QQuickItem* card : itemsOfType(flickable, "ScreenshotCard")) {
            const QRectF box(card->x(), card->y(), card->width(), card->height());
            if (card->isVisible() && view.intersects(box))
                shown.append(card);
        }
        return shown;
    }

    // Frame times in ms since `startFrames`, taken on the render thread.
    void startFrames()
    {
        QMutexLocker lock(&m_mutex);
        m_frames.clear();
        m_clock.start();
        m_last = -1;
    }
    QList<double> frames()
    {
        QMutexLocker lock(&m_mutex);
        return m_frames;
    }
    int frameCount()
    {
        QMutexLocker lock(&m_mutex);
        return int(m_frames.size());
    }
    // Called on the interface thread after every frame.
    std::function<void()> afterFrame;

private:
    void onFrame()
    {
        {
            QMutexLocker lock(&m_mutex);
            if (m_clock.isValid()) {
                const qint64 now = m_clock.nsecsElapsed();
                if (m_last >= 0)
                    m_frames.append(double(now - m_last) / 1e6);
                m_last = now;
            }
        }
        QMetaObject::invokeMethod(
            m_ui.window(),
            [this]() {
                if (afterFrame)
                    afterFrame();
            },
            Qt::QueuedConnection);
    }

    std::unique_ptr<AppDatabase> m_db;
    QSettings m_preferences;
    InMemoryCredentialStore m_credentials;
    std::unique_ptr<ServiceGraph> m_graph;
    LorimekApp m_ui;
    std::unique_ptr<GraphBinding> m_binding;
    QMutex m_mutex;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    QList<double> m_frames;
};

// Covers an item with nothing visible that changes on every frame: the software renderer, which
// otherwise draws nothing of a window that stands still, then draws all of the item each frame,
// as a renderer on a graphics device does.
class FullRepaint : public QQuickItem {
public:
    explicit FullRepaint(QQuickItem* parent)
        : QQuickItem(parent)
    {
        setFlag(ItemHasContents);
        setZ(1e6);
        setSize(parent->size());
    }
    void touch()
    {
        m_flip = !m_flip;
        update();
    }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        auto* node = static_cast<QSGRectangleNode*>(old);
        if (!node)
            node = window()->createRectangleNode();
        node->setRect(boundingRect());
        node->setColor(m_flip ? QColor(0, 0, 0, 0) : QColor(255, 255, 255, 0));
        return node;
    }

private:
    bool m_flip = false;
};

void spin(
    int ms, const std::function<bool()>& done = [] { return false; })
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Without exec() nothing else runs what deleteLater() asked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The time from showing the screens to the first frame with cards, and with their images.
QJsonObject measureFirstPaint(Window& w)
{
    spin(1500); // the window's own first frames
    QElapsedTimer shown;
    qint64 cardsMs = -1;
    qint64 imagesMs = -1;
    w.afterFrame = [&]() {
        if (cardsMs < 0)
            qCDebug(lcFrames) << "frame at" << shown.elapsed() << "ms";
        if (cardsMs < 0 && w.grid())
            cardsMs = shown.elapsed();
        if (cardsMs >= 0 && imagesMs < 0) {
            const QList<QQuickItem*> cards = w.cardsInView();
            const bool ready =
                !cards.isEmpty() && std::all_of(cards.begin(), cards.end(), [](auto* c) {
                    return c->property("imageStatus").toInt() != 2; // Loading
                });
            if (ready)
                imagesMs = shown.elapsed();
        }
    };
    shown.start();
    w.showInterface();
    spin(60000, [&] { return imagesMs >= 0; });
    w.afterFrame = nullptr;
    return {{QStringLiteral("cardsMs"), cardsMs},
            {QStringLiteral("imagesMs"), imagesMs},
            {QStringLiteral("decodes"), ThumbnailCache::fullDecodes()}};
}

int loadedCards(QQuickItem* grid)
{
    const auto* model = grid->property("model").value<QAbstractItemModel*>();
    return model ? model->rowCount() : 0;
}

// Thumbnails stored in the cache so far (every full decode that succeeds stores one).
int storedThumbnails()
{
    int count = 0;
    for (const char* folder : {"/large", "/x-large"}) {
        count += int(QDir(ThumbnailCache::defaultRoot() + QLatin1String(folder))
                         .entryList({QStringLiteral("*.png")}, QDir::Files)
                         .size());
    }
    return count;
}

// Repaints the standing window for `count` frames, then scrolls to the end and back by `step`
// per frame.
QJsonObject measureScroll(Window& w, int step)
{
    w.showInterface();
    spin(60000, [&] { return w.grid() != nullptr; });
    spin(3000); // the first cards' images and the bootstrap settle
    QQuickItem* grid = w.grid();
    if (!grid)
        qFatal("no grid");

    // Standing still: every frame asks for the next one.
    int still = 0;
    w.afterFrame = [&]() {
        if (++still < 300)
            w.window().update();
    };
    w.startFrames();
    w.window().update();
    spin(60000, [&] { return still >= 300; });
    const QList<double> stillFrames = w.frames();

    // Standing still again, the grid's area (what scrolling redraws) drawn in full each frame.
    QList<double> drawnFrames;
    {
        FullRepaint cover(grid);
        int drawn = 0;
        w.afterFrame = [&]() {
            if (++drawn < 300)
                cover.touch();
        };
        w.startFrames();
        cover.touch();
        spin(60000, [&] { return drawn >= 300; });
        drawnFrames = w.frames();
        w.afterFrame = nullptr;
    }
    spin(200);

    qint64 peakKiB = residentKiB();
    const int decodesBefore = ThumbnailCache::fullDecodes();
    int decodesDown = 0;
    int storedAtTurn = 0;
    bool down = true;
    bool finished = false;
    int framesAtEnd = 0;
    w.afterFrame = [&]() {
        peakKiB = std::max(peakKiB, residentKiB());
        const qreal y = grid->property("contentY").toReal();
        const qreal end =
            std::max<qreal>(0, grid->property("contentHeight").toReal() - grid->height());
        if (finished)
            return;
        // Every frame asks for the next, also where the position no longer changes.
        w.window().update();
        if (down) {
            // The end is the end once a few frames there load nothing more behind it.
            framesAtEnd = y >= end ? framesAtEnd + 1 : 0;
            if (framesAtEnd >= 10) {
                down = false;
                decodesDown = ThumbnailCache::fullDecodes() - decodesBefore;
                storedAtTurn = storedThumbnails();
                return;
            }
            grid->setProperty("contentY", std::min(end, y + step));
        } else if (y <= 0) {
            finished = true;
        } else {
            grid->setProperty("contentY", std::max<qreal>(0, y - step));
        }
    };
    w.startFrames();
    grid->setProperty("contentY", step);
    QElapsedTimer wall;
    wall.start();
    spin(30 * 60 * 1000, [&] { return finished; });
    const double seconds = wall.elapsed() / 1000.0;
    w.afterFrame = nullptr;
    const QList<double> scrollFrames = w.frames();
    const int decodesBack = ThumbnailCache::fullDecodes() - decodesBefore - decodesDown;
    // A decode on the way back that stored no new thumbnail decoded a card the way down had
    // decoded already; the others are cards passed too fast on the way down to be decoded.
    const int firstDecodesBack = storedThumbnails() - storedAtTurn;
    return {{QStringLiteral("stillP50"), percentile(stillFrames, 0.5)},
            {QStringLiteral("stillP95"), percentile(stillFrames, 0.95)},
            {QStringLiteral("drawnP50"), percentile(drawnFrames, 0.5)},
            {QStringLiteral("drawnP95"), percentile(drawnFrames, 0.95)},
            {QStringLiteral("scrollP50"), percentile(scrollFrames, 0.5)},
            {QStringLiteral("scrollP95"), percentile(scrollFrames, 0.95)},
            {QStringLiteral("scrollP99"), percentile(scrollFrames, 0.99)},
            {QStringLiteral("scrollFrames"), int(scrollFrames.size())},
            {QStringLiteral("scrollSeconds"), seconds},
            {QStringLiteral("cards"), loadedCards(grid)},
            {QStringLiteral("peakRssMiB"), double(peakKiB) / 1024.0},
            {QStringLiteral("decodesDown"), decodesDown},
            {QStringLiteral("decodesBack"), decodesBack},
            {QStringLiteral("repeatedDecodesBack"), std::max(0, decodesBack - firstDecodesBack)}};
}

// Moves through the first `cards` cards one screen at a time, leaving each screen until every
// card in it shows its image (or gave up on it).
QJsonObject measureSettled(Window& w, int cards)
{
    w.showInterface();
    spin(60000, [&] { return w.grid() != nullptr; });
    QQuickItem* grid = w.grid();
    const int decodesBefore = ThumbnailCache::fullDecodes();
    int seen = 0;
    int shownImages = 0;
    qreal y = 0;
    while (seen < cards) {
        grid->setProperty("contentY", y);
        spin(20000, [&] {
            const QList<QQuickItem*> inView = w.cardsInView();
            return !inView.isEmpty() && std::none_of(inView.begin(), inView.end(), [](auto* c) {
                return c->property("imageStatus").toInt() == 2;
            });
        });
        const QList<QQuickItem*> inView = w.cardsInView();
        for (QQuickItem* card : inView)
            shownImages += card->property("imageStatus").toInt() == 1 ? 1 : 0;
        seen += int(inView.size());
        const qreal next = y + grid->height();
        const qreal end = grid->property("contentHeight").toReal() - grid->height();
        if (y >= end)
            break;
        y = std::min(next, end);
    }
    return {{QStringLiteral("cardsSeen"), seen},
            {QStringLiteral("imagesShown"), shownImages},
            {QStringLiteral("decodes"), ThumbnailCache::fullDecodes() - decodesBefore}};
}

int runChild(const QStringList& args)
{
    const QString mode = args.value(args.indexOf(QStringLiteral("--child")) + 1);
    const QString runDir = args.value(args.indexOf(QStringLiteral("--run")) + 1);
    auto number = [&](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 ? args.value(at + 1).toInt() : fallback;
    };
    Window w(runDir);
    QJsonObject result;
    if (mode == QLatin1String("first-paint"))
        result = measureFirstPaint(w);
    else if (mode == QLatin1String("scroll"))
        result = measureScroll(w, number("--step", 120));
    else
        result = measureSettled(w, number("--settled-cards", 360));
    std::printf("RESULT %s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

// ---- the parent ----------------------------------------------------------------------------

// Where the software renderer keeps the shaders it compiled; empty for a fresh one each run.
QString g_shaderCache;

QJsonObject child(const QString& mode, const QString& runDir, const QString& cacheDir,
                  const QStringList& extra)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheDir);
    // The renderer's compiled shaders would otherwise go with the fresh cache folder: every run
    // would measure a first launch, where the renderer compiles each shader (hundreds of ms).
    if (!g_shaderCache.isEmpty())
        env.insert(QStringLiteral("MESA_SHADER_CACHE_DIR"), g_shaderCache);
    env.insert(QStringLiteral("HOME"), runDir + QStringLiteral("/home"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QDir().mkpath(runDir + QStringLiteral("/home"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{QStringLiteral("--child"), mode, QStringLiteral("--run"), runDir} +
                      extra);
    process.waitForFinished(-1);
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("RESULT "))
            return QJsonDocument::fromJson(line.mid(7)).object();
    }
    std::fprintf(stderr, "%s gave no result\n", qPrintable(mode));
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return bench::relaunchUnderXvfb(argc, argv);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--child"))) {
        // Stalls of the interface thread, with QT_LOGGING_RULES="lorimek.eventloop.debug=true".
        const std::unique_ptr<EventLoopMonitor> monitor = EventLoopMonitor::createIfEnabled(app);
        // The renderer the application would pick on this machine.
        applySceneGraph(
            chooseSceneGraph(readGraphicsSituation(QProcessEnvironment::systemEnvironment())));
        return runChild(args);
    }

    const auto option = [&](const char* name, const QString& fallback) {
        return bench::option(args, name, fallback);
    };
    const QString dir =
        option("--dir", QDir::tempPath() + QStringLiteral("/lorimek-bench-library-scroll"));
    const int rows = option("--rows", QStringLiteral("10000")).toInt();
    const int bigRows = option("--big-rows", QStringLiteral("100000")).toInt();
    const int distinct = option("--distinct", QStringLiteral("300")).toInt();
    const QString step = option("--step", QStringLiteral("120"));
    const QString settledCards = option("--settled-cards", QStringLiteral("360"));
    const QString only = option("--only", QString());
    // --cold-shaders: the renderer compiles every shader again, as on the very first launch.
    if (!args.contains(QStringLiteral("--cold-shaders")))
        g_shaderCache = dir + QStringLiteral("/shader-cache");
    const auto runs = [&only](const char* mode) {
        return only.isEmpty() || only == QLatin1String(mode);
    };

    QTemporaryDir work;
    const QString bigRun = work.path() + QStringLiteral("/big");
    const QString run = work.path() + QStringLiteral("/run");
    if (runs("first-paint"))
        prepareRun(dir, bigRows, distinct, bigRun);
    if (runs("settled") || runs("scroll"))
        prepareRun(dir, rows, distinct, run);

    if (runs("first-paint")) {
        const QJsonObject first = child(QStringLiteral("first-paint"), bigRun,
                                        work.path() + QStringLiteral("/cache-big"), {});
        std::printf("first paint, %d rows: cards %lld ms, their images %lld ms after the screens "
                    "are shown (%d full decodes)\n",
                    bigRows, first.value("cardsMs").toInteger(),
                    first.value("imagesMs").toInteger(), first.value("decodes").toInt());
        std::fflush(stdout);
    }

    if (runs("settled")) {
        const QString cache = work.path() + QStringLiteral("/cache");
        const QJsonObject visit = child(QStringLiteral("settled"), run, cache,
                                        {QStringLiteral("--settled-cards"), settledCards});
        const QJsonObject again = child(QStringLiteral("settled"), run, cache,
                                        {QStringLiteral("--settled-cards"), settledCards});
        std::printf("first cards, each screen left until its images show: first visit %d cards, "
                    "%d images, %d full decodes; after a restart %d cards, %d images, %d full "
                    "decodes\n",
                    visit.value("cardsSeen").toInt(), visit.value("imagesShown").toInt(),
                    visit.value("decodes").toInt(), again.value("cardsSeen").toInt(),
                    again.value("imagesShown").toInt(), again.value("decodes").toInt());
        std::fflush(stdout);
    }

    if (!runs("scroll"))
        return 0;
    const QJsonObject scroll =
        child(QStringLiteral("scroll"), run, work.path() + QStringLiteral("/cache-scroll"),
              {QStringLiteral("--step"), step});
    std::printf("scroll, %d rows, %s px a frame, %d cards at the end, %.1f s, %d frames:\n", rows,
                qPrintable(step), scroll.value("cards").toInt(),
                scroll.value("scrollSeconds").toDouble(), scroll.value("scrollFrames").toInt());
    std::printf("  frame time standing still p50 %.2f ms, p95 %.2f ms\n",
                scroll.value("stillP50").toDouble(), scroll.value("stillP95").toDouble());
    std::printf("  frame time standing still, grid drawn in full p50 %.2f ms, p95 %.2f ms\n",
                scroll.value("drawnP50").toDouble(), scroll.value("drawnP95").toDouble());
    std::printf("  frame time scrolling      p50 %.2f ms, p95 %.2f ms, p99 %.2f ms\n",
                scroll.value("scrollP50").toDouble(), scroll.value("scrollP95").toDouble(),
                scroll.value("scrollP99").toDouble());
    std::printf(
        "  p95 ratio scrolling / standing still %.2f, / standing still, grid drawn in full %.2f\n",
        scroll.value("scrollP95").toDouble() / std::max(0.001, scroll.value("stillP95").toDouble()),
        scroll.value("scrollP95").toDouble() /
            std::max(0.001, scroll.value("drawnP95").toDouble()));
    std::printf("  peak resident memory while scrolling %.0f MiB\n",
                scroll.value("peakRssMiB").toDouble());
    std::printf("  full decodes on the way down %d, on the way back %d (of which %d of cards "
                "decoded on the way down already)\n",
                scroll.value("decodesDown").toInt(), scroll.value("decodesBack").toInt(),
                scroll.value("repeatedDecodesBack").toInt());
    return 0;
}
