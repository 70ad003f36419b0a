#include "app/lorimek_app.h"

#include "app/incubation_pacer.h"
#include "app/qml_types.h"
#include "app/router.h"
#include "app/shell_model.h"
#include "app/theme/app_fonts.h"
#include "app/type_ahead.h"
#include "app/ui_models.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPixmapCache>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

Q_LOGGING_CATEGORY(lcApp, "lorimek.app")

LorimekApp::LorimekApp(QObject* parent)
    : QObject(parent)
    , m_engine(std::make_unique<QQmlApplicationEngine>())
    , m_models(new UiModels(this))
    , m_typeAhead(new TypeAhead(m_models->search(), m_models->shell(), this))
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!AppFonts::load()) {
        qCWarning(lcApp) << "Some bundled type faces are missing; using system faces instead";
    }
    QGuiApplication::setFont(AppFonts::body(14));
    // Qt Quick keeps no public limit on its decoded-image store; the limit applies to the
    // painter-side pixmap cache that the toolkit offers.
    QPixmapCache::setCacheLimit(int(imageCacheBytes / 1024));
    QmlTypes::prepareEngine(*m_engine);
    m_models->shell().setPagesBetweenFrames(true);
    // Before the window exists, which would otherwise pace the building by its frames.
    auto* pacer = new IncubationPacer(IncubationPacer::defaultSliceMs, this);
    m_engine->setIncubationController(pacer);
    connect(pacer, &IncubationPacer::busyChanged, &m_models->shell(), &ShellModel::setBuilding);
    m_models->expose(*m_engine->rootContext());
    m_engine->rootContext()->setContextProperty(QStringLiteral("lorimekApp"), this);
}

LorimekApp::~LorimekApp() = default;

bool LorimekApp::load()
{
    m_engine->load(QUrl(QStringLiteral("qrc:/app/Main.qml")));
    const QList<QObject*> roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!m_window) {
        qCWarning(lcApp) << "The main window could not be built";
        return false;
    }
    applyWindowOptions(*m_window);
    // The screens' files and every type they use load on the engine's loader thread while the
    // services start; loaded when the screens are first built, the interface thread would wait
    // for them (over 100 ms with a cold disk cache) just as the window appears.
    m_screensLoading = std::make_unique<QQmlComponent>(
        m_engine.get(), QUrl(QStringLiteral("qrc:/app/AppNavigator.qml")),
        QQmlComponent::Asynchronous);
    if (!m_interfaceShown && m_startupError.isEmpty()) {
        m_typeAhead->watch(*m_window);
    }
    // Like a window manager's readiness callback: maximize, show, focus, in that order.
    QTimer::singleShot(0, m_window, [window = m_window]() {
        if (!window) {
            return;
        }
        window->showMaximized();
        window->requestActivate();
    });
    return true;
}

void LorimekApp::showInterface()
{
    if (m_interfaceShown) {
        return;
    }
    m_interfaceShown = true;
    // Typing goes on being kept while the shell is built; a sign-in page takes the keys itself.
    const Router& router = m_models->router();
    if (!router.inShell()) {
        m_typeAhead->stop();
    }
    connect(&router, &Router::locationChanged, m_typeAhead, [this, &router]() {
        if (!router.inShell()) {
            m_typeAhead->stop();
        }
    });
    emit interfaceShownChanged();
}

void LorimekApp::showStartupError(const QString& message)
{
    if (m_interfaceShown || m_startupError == message) {
        return;
    }
    m_startupError = message;
    m_typeAhead->stop();
    emit startupErrorChanged();
}

QRect LorimekApp::centredGeometry(const QRect& available)
{
    QRect rect(0, 0, initialWidth, initialHeight);
    rect.moveCenter(available.center());
    return rect;
}

QScreen* LorimekApp::pointerScreen()
{
    const QPoint pointer = QCursor::pos();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(pointer)) {
            return screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

void LorimekApp::applyWindowOptions(QQuickWindow& window)
{
    window.setFlags(window.flags() | Qt::Window | Qt::FramelessWindowHint);
    window.setTitle(QStringLiteral("Lorimek"));
    window.setColor(QColor::fromRgba(backgroundColor));
    window.setMinimumSize(QSize(minimumWidth, minimumHeight));
    if (QScreen* screen = pointerScreen()) {
        window.setScreen(screen);
        window.setGeometry(centredGeometry(screen->availableGeometry()));
    } else {
        window.resize(initialWidth, initialHeight);
    }
}
