/*
 * Resolves a location string to a screen in two steps. match turns the path into a Match, and
 * redirect applies the sign-in guard. apply stores the result and signals QML only when the screen
 * or location really changed. go runs both steps for a new location, and refresh reruns them for
 * the current one whenever the backend setting or auth state changes, so a sign-out moves the user
 * to "/auth" without any navigation call.
 */
#include "app/router.h"

#include "services/cloud/backend_client.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

const QString kAuth = QStringLiteral("/auth");
const QString kHome = QStringLiteral("/");

// Drops everything from the first "?" or "#", then one trailing slash unless the path is the root.
// For example, "/collections/7/?tab=a" becomes "/collections/7", and "/" stays "/".
QString pathOf(const QString& location)
{
    QString path = location;
    const int cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) {
        path.truncate(cut);
    }
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

} // namespace

Router::Router(QObject* parent)
    : QObject(parent)
{
    // The starting location is set directly, without the guard. The first refresh, from
    // attachBackend or a setter, checks it.
    m_match.screen = Screen::library;
    m_match.location = kHome;
}

std::optional<Router::Match> Router::match(const QString& location)
{
    const QString path = pathOf(location);
    static const struct {
        const char* path;
        Screen screen;
    } fixed[] = {
        {"/auth", Screen::auth},
        {"/", Screen::library},
        {"/collections", Screen::collections},
        {"/favorites", Screen::favorites},
        {"/recent", Screen::recent},
        {"/settings", Screen::settings},
        {"/profile", Screen::profile},
    };
    for (const auto& route : fixed) {
        if (path == QLatin1String(route.path)) {
            return Match{route.screen, path, -1};
        }
    }
    const QString prefix = QStringLiteral("/collections/");
    // Only a single segment after the prefix matches, so "/collections/7/x" and "/collections/"
    // match nothing. A segment that is not a decimal number still opens the detail screen with
    // collectionId -1: "/collections/abc" gives -1.
    if (path.startsWith(prefix)) {
        const QString id = path.mid(prefix.size());
        if (id.isEmpty() || id.contains(QLatin1Char('/'))) {
            return std::nullopt;
        }
        bool ok = false;
        const int value = id.toInt(&ok, 10);
        return Match{Screen::collectionDetail, path, ok ? value : -1};
    }
    return std::nullopt;
}

QString Router::redirect(const QString& location, bool signedIn, bool backendConfigured)
{
    if (!backendConfigured) {
        return location;
    }
    // An exact comparison works here because go passes the normalized path produced by match.
    const bool atAuth = location == kAuth;
    if (!signedIn && !atAuth) {
        return kAuth;
    }
    if (signedIn && atAuth) {
        return kHome;
    }
    return location;
}

QUrl Router::pageSourceFor(Screen screen)
{
    switch (screen) {
    case Screen::auth:
        return QUrl(QStringLiteral("qrc:/features/auth/AuthPage.qml"));
    case Screen::library:
        return QUrl(QStringLiteral("qrc:/features/library/LibraryPage.qml"));
    case Screen::collections:
        return QUrl(QStringLiteral("qrc:/features/collections/CollectionsPage.qml"));
    case Screen::collectionDetail:
        return QUrl(QStringLiteral("qrc:/features/collections/CollectionDetailPage.qml"));
    case Screen::favorites:
        return QUrl(QStringLiteral("qrc:/features/favorites/FavoritesPage.qml"));
    case Screen::recent:
        return QUrl(QStringLiteral("qrc:/features/recent/RecentPage.qml"));
    case Screen::settings:
        return QUrl(QStringLiteral("qrc:/features/settings/SettingsPage.qml"));
    case Screen::profile:
        return QUrl(QStringLiteral("qrc:/features/profile/ProfilePage.qml"));
    }
    return {};
}

void Router::setBackendConfigured(bool configured)
{
    if (m_backendConfigured == configured) {
        return;
    }
    m_backendConfigured = configured;
    emit backendConfiguredChanged();
    // The guard depends on this flag, so the current location is checked again at once.
    refresh();
}

void Router::setSignedInTest(std::function<bool()> test)
{
    m_signedInTest = std::move(test);
    refresh();
}

void Router::attachBackend(BackendClient* client, bool backendConfigured)
{
    // Drops the previous client's subscription so that only the newest client's auth events move
    // the router.
    disconnect(m_authConnection);
    m_backendConfigured = backendConfigured;
    emit backendConfiguredChanged();
    QPointer<BackendClient> guarded(client);
    // The QPointer makes a deleted client count as signed out instead of being called.
    m_signedInTest = [guarded]() { return guarded && guarded->currentSession().has_value(); };
    if (client) {
        // The stream hands the latest state at once, which also settles the first location.
        m_authConnection =
            client->subscribeAuthState(this, [this](const AuthState&) { refresh(); });
    }
    refresh();
}

bool Router::isSignedIn() const
{
    if (!m_signedInTest) {
        return false;
    }
    try {
        return m_signedInTest();
    } catch (...) {
        return false;
    }
}

bool Router::go(const QString& location)
{
    const std::optional<Match> requested = match(location);
    if (!requested) {
        return false;
    }
    const QString target = redirect(requested->location, isSignedIn(), m_backendConfigured);
    // When the guard sends the user elsewhere, the target is "/auth" or "/", both in the fixed
    // table, so the second match succeeds. The call returns true either way.
    if (target == requested->location) {
        apply(*requested);
    } else if (const std::optional<Match> redirected = match(target)) {
        apply(*redirected);
    }
    return true;
}

void Router::refresh()
{
    // m_match.location always holds a path that matched before, so this match does not fail.
    go(m_match.location);
}

void Router::apply(const Match& match)
{
    // collectionId is not compared because it follows from the location.
    if (match.location == m_match.location && match.screen == m_match.screen) {
        return;
    }
    m_match = match;
    emit locationChanged();
}
