/*
 * Tests the application's start-up behaviour through QtTest: window geometry and options, the
 * order in which the shell, pages and error screen appear, and the type-ahead buffer that holds
 * keys typed before the search field exists. It also covers bundled fonts, the choice of
 * scene-graph backend and the deferred start of services. Each slot ending in _data builds rows,
 * and QtTest runs the slot of the same name once per row, fetching the columns with QFETCH. Tests
 * that build a LorimekApp check that load() succeeds before they use window(); showInterface() is
 * what brings the shell into the window.
 */
#include "app/lorimek_app.h"
#include "app/router.h"
#include "app/scene_graph_choice.h"
#include "app/search_bar_model.h"
#include "app/shell_model.h"
#include "app/theme/app_fonts.h"
#include "app/type_ahead.h"
#include "app/ui_models.h"

#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

// QtTest runs each private slot as a test function, in declaration order.
class TestLorimekApp : public QObject {
    Q_OBJECT

private slots:
    void centredGeometry_data();
    void centredGeometry();
    void windowOptions();
    void screensAppearOnlyAfterStartUp();
    void startupErrorReplacesTheScreens();
    void typeAheadKeys_data();
    void typeAheadKeys();
    void typingBeforeTheScreensReachesTheSearch();
    void closingWhileAPageLoads();
    void bundledFacesLoad();
    void sceneGraphFollowsTheMachine_data();
    void sceneGraphFollowsTheMachine();
    void servicesStartAfterTheShellsFirstFrame();
};

void TestLorimekApp::centredGeometry_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    // A 1440x900 window in a 1920x1080 area sits at x = (1920-1440)/2 = 240 and y = (1080-900)/2 =
    // 90.
    QTest::newRow("full hd") << QRect(0, 0, 1920, 1080) << QRect(240, 90, 1440, 900);
    // The area's origin is added: x = 1920 + (2560-1440)/2 = 2480, y = 0 + (1440-900)/2 = 270.
    QTest::newRow("second display") << QRect(1920, 0, 2560, 1440) << QRect(2480, 270, 1440, 900);
}

void TestLorimekApp::centredGeometry()
{
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    // centredGeometry is called on the class itself, so it needs no running app.
    QCOMPARE(LorimekApp::centredGeometry(available), expected);
}

void TestLorimekApp::windowOptions()
{
    LorimekApp app;
    QVERIFY(app.load());
    QQuickWindow* window = app.window();
    QVERIFY(window);
    QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window->title(), QStringLiteral("Lorimek"));
    QCOMPARE(window->minimumSize(), QSize(1080, 680));
    // The colour is given as ARGB, with a fully opaque alpha byte.
    QCOMPARE(window->color(), QColor::fromRgba(0xFFF0F4F8));
    // Maximized, shown and focused once ready.
    QTRY_VERIFY(window->isVisible());
    // QTRY_VERIFY polls while running the event loop, because showing and maximizing happen after
    // load() returns.
    QTRY_VERIFY(window->windowStates().testFlag(Qt::WindowMaximized));
    // The default QLocale is checked, so loading the app must set the process-wide locale.
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
}

void TestLorimekApp::screensAppearOnlyAfterStartUp()
{
    LorimekApp app;
    QVERIFY(app.load());
    QQuickWindow* window = app.window();
    // Before showInterface() the window holds no shell item at all.
    QVERIFY(!window->findChild<QQuickItem*>(QStringLiteral("appShell")));
    app.showInterface();
    QTRY_VERIFY(window->findChild<QQuickItem*>(QStringLiteral("appShell")));
    // The dashboard is built between the window's frames, and arrives.
    QTRY_VERIFY(window->findChild<QQuickItem*>(QStringLiteral("LibraryPage")));
    app.models().router().go(QStringLiteral("/auth"));
    // This is checked without waiting: leaving for the sign-in route stops the watching at once,
    // while the page swap itself is awaited below.
    QVERIFY(!app.typeAhead().watching()); // the sign-in page takes its keys itself
    QTRY_VERIFY(window->findChild<QQuickItem*>(QStringLiteral("AuthPage")));
    QTRY_VERIFY(!window->findChild<QQuickItem*>(QStringLiteral("appShell")));
}

void TestLorimekApp::typeAheadKeys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("wantsSearch");
    // The modifier and key values are cast to int because QTest requires each streamed value to
    // have exactly its column's declared type.
    const int none = Qt::NoModifier;
    QTest::newRow("letter") << "in" << int(Qt::Key_V) << none << "v" << true << "inv" << true;
    QTest::newRow("capital") << "" << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A" << true << "A"
                             << true;
    QTest::newRow("space") << "tax" << int(Qt::Key_Space) << none << " " << true << "tax " << true;
    // Ctrl+K is taken and asks for the search, yet leaves the text unchanged.
    QTest::newRow("Ctrl+K") << "" << int(Qt::Key_K) << int(Qt::ControlModifier) << "\x0b" << true
                            << "" << true;
    QTest::newRow("Ctrl+C is not typing")
        << "ab" << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << false << "ab" << false;
    // Backspace drops the last character, "inv" to "in", and does not ask for the search.
    QTest::newRow("Backspace") << "inv" << int(Qt::Key_Backspace) << none << "\b" << true << "in"
                               << false;
    // Esc is taken and clears the whole buffer.
    QTest::newRow("Esc") << "inv" << int(Qt::Key_Escape) << none << "\x1b" << true << "" << false;
    QTest::newRow("Tab is not text")
        << "a" << int(Qt::Key_Tab) << none << "\t" << false << "a" << false;
    QTest::newRow("F5 has no text")
        << "a" << int(Qt::Key_F5) << none << "" << false << "a" << false;
}

void TestLorimekApp::typeAheadKeys()
{
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, keyText);
    QFETCH(bool, taken);
    QFETCH(QString, after);
    QFETCH(bool, wantsSearch);
    QString text = before;
    bool wants = false;
    // apply edits text and wants in place and returns whether it consumed the key; wants starts
    // false, so rows expecting false show apply left it unset.
    QCOMPARE(TypeAhead::apply(text, wants, key, modifiers, keyText), taken);
    QCOMPARE(text, after);
    QCOMPARE(wants, wantsSearch);
}

namespace {
// Sends one key click per character until the terminating NUL, using QTest's char overload.
void typeInto(QWindow* window, const char* text)
{
    for (const char* c = text; *c; ++c) {
        QTest::keyClick(window, *c);
    }
}
} // namespace

void TestLorimekApp::typingBeforeTheScreensReachesTheSearch()
{
    LorimekApp app;
    QVERIFY(app.load());
    QQuickWindow* window = app.window();
    QTRY_VERIFY(window->isVisible());
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    typeInto(window, "invx");
    QTest::keyClick(window, Qt::Key_Backspace);
    // "invx" followed by Backspace leaves "inv", held only by the type-ahead while the search
    // model is still empty.
    QCOMPARE(app.typeAhead().text(), QStringLiteral("inv"));
    QCOMPARE(app.models().search().text(), QString());

    app.showInterface();
    // The shell is still being built: typing is still kept.
    typeInto(window, "o");
    // The "o" joins the held "inv", and the whole buffer is handed to the search once the field
    // exists.
    QTRY_COMPARE(app.models().search().text(), QStringLiteral("invo"));
    auto* input = window->findChild<QQuickItem*>(QStringLiteral("searchInput"));
    QVERIFY(input);
    QTRY_VERIFY(input->hasActiveFocus());
    QCOMPARE(input->property("text").toString(), QStringLiteral("invo"));
    // After the handover the buffer is emptied and stops watching, so no key is applied twice.
    QVERIFY(app.typeAhead().text().isEmpty());
    QVERIFY(!app.typeAhead().watching());
    // From now on the field itself takes the keys.
    typeInto(window, "ice");
    // "ice" now reaches the model through the field, extending "invo" to "invoice".
    QTRY_COMPARE(app.models().search().text(), QStringLiteral("invoice"));
}

// The engine finishes the loads still pending when it shuts down: a page stack gone by then must
// not hear of its page's file (it crashed the process about one close in three).
void TestLorimekApp::closingWhileAPageLoads()
{
    // Looks for any item whose loadingComponent property holds a non-null object; items without
    // that property yield an invalid QVariant, which is rejected first.
    const auto pageFileLoading = [](QQuickWindow* window) {
        const QList<QQuickItem*> items = window->findChildren<QQuickItem*>();
        return std::any_of(items.cbegin(), items.cend(), [](const QQuickItem* item) {
            const QVariant loading = item->property("loadingComponent");
            return loading.isValid() && !loading.isNull() && loading.value<QObject*>();
        });
    };
    // The close is repeated three times because the failure showed up only on some closes.
    for (int close = 0; close < 3; ++close) {
        LorimekApp app;
        QVERIFY(app.load());
        QQuickWindow* window = app.window();
        app.showInterface();
        // The file loads within a few turns of the event loop: look after each one.
        QDeadlineTimer deadline(10000);
        // Waiting 1 ms per turn checks after nearly every event-loop pass, so the short loading
        // window is not missed.
        while (!pageFileLoading(window) && !deadline.hasExpired())
            QTest::qWait(1);
        // The app is destroyed at the end of this iteration, while the page file is still loading.
        QVERIFY(pageFileLoading(window));
    }
}

void TestLorimekApp::startupErrorReplacesTheScreens()
{
    const QString message =
        QStringLiteral("This library was created by a newer version of Lorimek (schema 99; this "
                       "version knows 3). Update Lorimek to open it.");
    LorimekApp app;
    QVERIFY(app.load());
    QQuickWindow* window = app.window();
    app.showStartupError(message);
    QTRY_VERIFY(window->findChild<QQuickItem*>(QStringLiteral("startupErrorPage")));
    // The error page takes the shell's place, so no shell is built alongside it.
    QVERIFY(!window->findChild<QQuickItem*>(QStringLiteral("appShell")));
    bool shown = false;
    // shown becomes true if any visible item's text equals the message.
    for (const QQuickItem* item : window->findChildren<QQuickItem*>()) {
        shown = shown || (item->property("text").toString() == message && item->isVisible());
    }
    QVERIFY2(shown, "the message is not on the page");
    // The page's single action is the quit button, found by its object name.
    const auto* quit = window->findChild<QQuickItem*>(QStringLiteral("emptyStateAction"));
    QVERIFY(quit && quit->isVisible());
    QCOMPARE(quit->property("text").toString(), QStringLiteral("Quit"));
}

void TestLorimekApp::bundledFacesLoad()
{
    // Loading the fonts must succeed before the bundled faces and families below can be checked.
    QVERIFY(AppFonts::load());
    for (FontFace face : {FontFace::headline, FontFace::body, FontFace::label}) {
        QVERIFY(AppFonts::isBundled(face));
    }
    QVERIFY(AppFonts::family(FontFace::headline, 600).contains(QStringLiteral("Hanken Grotesk")));
    QVERIFY(AppFonts::family(FontFace::body).contains(QStringLiteral("Inter")));
    QVERIFY(AppFonts::family(FontFace::label).contains(QStringLiteral("JetBrains Mono")));
    // Fractional sizes keep their fraction.
    const QFont label = AppFonts::label(9.5, QFont::DemiBold, 1.2);
    // label() takes a point size of 9.5, so the font must carry a point size rather than a pixel
    // size.
    QVERIFY(label.pointSizeF() > 0);
    QVERIFY(qAbs(label.letterSpacing() - 1.2) < 0.02); // Qt keeps 1/64 steps
    // body() sets a pixel size, so 14 comes back exactly.
    QCOMPARE(AppFonts::body(14).pixelSize(), 14);
}

void TestLorimekApp::sceneGraphFollowsTheMachine_data()
{
    QTest::addColumn<QStringList>("deviceFiles");
    QTest::addColumn<QStringList>("variables");
    // Using SceneGraph as a column type requires it to be registered as a metatype.
    QTest::addColumn<SceneGraph>("expected");
    const QStringList none;
    QTest::newRow("no graphics device") << none << none << SceneGraph::Software;
    QTest::newRow("render node") << QStringList{"dri/card0", "dri/renderD128"} << none
                                 << SceneGraph::QtDefault;
    // A display node without a render node still falls back to software.
    QTest::newRow("display node only") << QStringList{"dri/card0"} << none << SceneGraph::Software;
    QTest::newRow("nvidia driver")
        << QStringList{"nvidia0", "nvidiactl"} << none << SceneGraph::QtDefault;
    // The control node alone is not enough; the driver row needs the numbered node as well.
    QTest::newRow("nvidia control only")
        << QStringList{"nvidiactl"} << none << SceneGraph::Software;
    QTest::newRow("user chose OpenGL")
        << none << QStringList{"QSG_RHI_BACKEND=opengl"} << SceneGraph::QtDefault;
    // Any non-empty backend variable wins over the device files, even one naming software, because
    // it is the user's choice.
    QTest::newRow("user chose a backend")
        << QStringList{"dri/renderD128"} << QStringList{"QT_QUICK_BACKEND=software"}
        << SceneGraph::QtDefault;
    QTest::newRow("empty variable is no choice")
        << none << QStringList{"QSG_RHI_BACKEND="} << SceneGraph::Software;
}

void TestLorimekApp::sceneGraphFollowsTheMachine()
{
    QFETCH(QStringList, deviceFiles);
    QFETCH(QStringList, variables);
    QFETCH(SceneGraph, expected);
    // The temporary directory stands in for the device directory; each listed file is created
    // empty, with mkpath first making subdirectories such as dri.
    QTemporaryDir dev;
    QVERIFY(dev.isValid());
    for (const QString& file : deviceFiles) {
        QDir(dev.path()).mkpath(QFileInfo(dev.filePath(file)).path());
        QFile node(dev.filePath(file));
        QVERIFY(node.open(QIODevice::WriteOnly));
    }
    // A default-constructed QProcessEnvironment is empty, so the real environment cannot affect
    // the row.
    QProcessEnvironment environment;
    for (const QString& variable : variables) {
        // section splits at the first '=': "QSG_RHI_BACKEND=" yields the name and an empty value.
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    }
    QCOMPARE(chooseSceneGraph(readGraphicsSituation(environment, dev.path())), expected);
}

// Start-up work waits for the first frame with the shell's page, so it never holds back the
// first page; a window that draws nothing still gets its services.
void TestLorimekApp::servicesStartAfterTheShellsFirstFrame()
{
    {
        // The models are used without a LorimekApp, on a plain window that has no shell page.
        UiModels models;
        QQuickWindow window;
        window.resize(200, 100);
        int runs = 0;
        models.shell().setFirstShownAction([&runs]() { ++runs; });
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.show();
        models.shell().shellShown(&window);
        // shellShown only arms the action; nothing runs during the call.
        QCOMPARE(runs, 0);
        // Frames of the shell without its page do not count.
        QTRY_VERIFY(!frames.isEmpty());
        QCOMPARE(runs, 0);
        // Nor frames while items are still being built between frames.
        models.shell().setBuilding(true);
        models.shell().pageShown();
        const qsizetype framesWhileBuilding = frames.size();
        window.update();
        QTRY_VERIFY(frames.size() > framesWhileBuilding);
        QCOMPARE(runs, 0);
        // A pause between bursts of building does not count either.
        models.shell().setBuilding(false);
        // Ending building and then resuming at once, with frames and a 200 ms wait in between,
        // must not fire the action.
        models.shell().setBuilding(true);
        const qsizetype framesInABurst = frames.size();
        window.update();
        QTRY_VERIFY(frames.size() > framesInABurst);
        QTest::qWait(200);
        QCOMPARE(runs, 0);
        const qsizetype framesBeforeThePage = frames.size();
        models.shell().setBuilding(false);
        window.update();
        // The first frame after building ends, with the page shown, runs the action once.
        QTRY_COMPARE(runs, 1);
        QVERIFY(frames.size() > framesBeforeThePage);
        window.update();
        QTRY_VERIFY(frames.size() >= 2);
        // Later frames do not run it again: the action fires once per shell.
        QCOMPARE(runs, 1);
    }
    {
        UiModels models;
        // This window is never shown, so it never swaps a frame.
        QQuickWindow hidden;
        int runs = 0;
        models.shell().setFirstShownAction([&runs]() { ++runs; });
        models.shell().shellShown(&hidden);
        QCOMPARE(runs, 0);
        // The action still runs within five seconds, with no frame ever drawn.
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 5000);
    }
}

// QTEST_MAIN supplies main() and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLorimekApp)
#include "tst_lorimek_app.moc"
