#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class BackendClient;

// The application's locations, the screen each one shows, and the sign-in guard. Every
// navigation replaces the current location (there is no history). QML reaches it as `appRouter`.
class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(bool inShell READ inShell NOTIFY locationChanged)
    Q_PROPERTY(QUrl pageSource READ pageSource NOTIFY locationChanged)
    Q_PROPERTY(int collectionId READ collectionId NOTIFY locationChanged)
    Q_PROPERTY(bool backendConfigured READ backendConfigured NOTIFY backendConfiguredChanged)
    Q_PROPERTY(int forwardDuration READ forwardDuration CONSTANT)
    Q_PROPERTY(int reverseDuration READ reverseDuration CONSTANT)

public:
    enum class Screen {
        auth,
        library,
        collections,
        collectionDetail,
        favorites,
        recent,
        settings,
        profile,
    };
    Q_ENUM(Screen)

    struct Match {
        Screen screen = Screen::library;
        QString location; // the path that matched, without query or fragment
        int collectionId = -1;
    };

    explicit Router(QObject* parent = nullptr);

    // The route a location resolves to; none for a location no route matches.
    static std::optional<Match> match(const QString& location);
    // Where a navigation to the matched `location` ends. With a backend the signed-out user is
    // held on "/auth" and the signed-in one kept away from it; without one (local-only mode)
    // every location is open.
    static QString redirect(const QString& location, bool signedIn, bool backendConfigured);
    static QUrl pageSourceFor(Screen screen);
    static bool isShellScreen(Screen screen) { return screen != Screen::auth; }

    static constexpr int forwardDuration() { return 180; }
    static constexpr int reverseDuration() { return 300; }

    QString location() const { return m_match.location; }
    Screen screen() const { return m_match.screen; }
    bool inShell() const { return isShellScreen(m_match.screen); }
    QUrl pageSource() const { return pageSourceFor(m_match.screen); }
    int collectionId() const { return m_match.collectionId; }
    bool backendConfigured() const { return m_backendConfigured; }

    void setBackendConfigured(bool configured);
    // The test behind `_isSignedIn()`; a throwing test counts as signed out.
    void setSignedInTest(std::function<bool()> test);
    // Uses `client` (may be null: never initialised) for the sign-in test and listens to its auth
    // state stream, re-evaluating the current location on every event.
    void attachBackend(BackendClient* client, bool backendConfigured);

    bool isSignedIn() const;

public slots:
    // Navigates to `location` (after the redirect). Returns false, staying put, when no route
    // matches it.
    bool go(const QString& location);
    // Re-evaluates the redirect for the current location (an auth event).
    void refresh();

signals:
    void locationChanged();
    void backendConfiguredChanged();

private:
    void apply(const Match& match);

    Match m_match;
    bool m_backendConfigured = false;
    std::function<bool()> m_signedInTest;
    QMetaObject::Connection m_authConnection;
};
