#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>

#include <memory>

class QQmlApplicationEngine;
class QQmlComponent;

class QScreen;
class TypeAhead;
class UiModels;

// The root interface object: the one frameless window with the light theme, the view models and
// the router as its navigation. The window appears first (background only); the screens are
// built once start-up has prepared the services (showInterface()).
class LorimekApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool interfaceShown READ interfaceShown NOTIFY interfaceShownChanged)
    Q_PROPERTY(QString startupError READ startupError NOTIFY startupErrorChanged)

public:
    static constexpr int initialWidth = 1440;
    static constexpr int initialHeight = 900;
    static constexpr int minimumWidth = 1080;
    static constexpr int minimumHeight = 680;
    static constexpr unsigned int backgroundColor = 0xFFF0F4F8;
    static constexpr qint64 imageCacheBytes = 536870912;

    explicit LorimekApp(QObject* parent = nullptr);
    ~LorimekApp() override;

    UiModels& models() const { return *m_models; }
    QQmlApplicationEngine& engine() const { return *m_engine; }
    QQuickWindow* window() const { return m_window; }
    // Keeps what is typed into the window until the screens are there.
    TypeAhead& typeAhead() const { return *m_typeAhead; }

    // Loads the window and prepares it with the window options; once it exists it is maximized,
    // shown and given the focus. False when the window could not be built.
    bool load();
    // Builds the screens under the router (step "start the interface").
    void showInterface();
    bool interfaceShown() const { return m_interfaceShown; }
    // Start-up failed (the library cannot be opened): the window shows `message` and a way out
    // instead of the screens.
    void showStartupError(const QString& message);
    QString startupError() const { return m_startupError; }

    // The initial geometry: the initial size centred on `available`.
    static QRect centredGeometry(const QRect& available);
    // The screen that holds the mouse pointer (the primary one when none does).
    static QScreen* pointerScreen();
    static void applyWindowOptions(QQuickWindow& window);

signals:
    void interfaceShownChanged();
    void startupErrorChanged();

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Keeps the screens' files loaded (or loading) until the screens are built.
    std::unique_ptr<QQmlComponent> m_screensLoading;
    UiModels* m_models;
    TypeAhead* m_typeAhead;
    QPointer<QQuickWindow> m_window;
    bool m_interfaceShown = false;
    QString m_startupError;
};
