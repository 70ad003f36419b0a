/*
 * Implements the scripted backend double. Each request method first appends its name and selected
 * arguments to calls. It then fails with errorKind and error when error is non-empty, or answers
 * from sessionToGrant, rowToReturn or functionAnswer. Successful sign-ins and sign-out go through
 * setSession, which replaces m_state and emits authStateChanged, so code watching the auth stream
 * sees the same transitions a real client reports. currentSession, currentUser and latestAuthState
 * read that state back. Tests set the public answer fields before awaiting a call and inspect
 * calls afterwards.
 */
#include "support/fake_backend_client.h"

#include <QJsonArray>

void FakeBackendClient::setSession(std::optional<AuthSession> session, AuthEvent event)
{
    // The event and session are stored as one AuthState, so latestAuthState and the emitted signal
    // carry the same pair.
    m_state = AuthState{event, std::move(session)};
    emit authStateChanged(m_state);
}

std::optional<AuthUser> FakeBackendClient::currentUser() const
{
    // No session means no user; otherwise the user embedded in the session is returned.
    if (!m_state.session) {
        return std::nullopt;
    }
    return m_state.session->user;
}

QCoro::Task<Result<AuthSession>> FakeBackendClient::getSessionFromUrl(QUrl link)
{
    // The call is recorded before any outcome is chosen, so failed attempts also appear in calls.
    calls.append(
        {QStringLiteral("getSessionFromUrl"), {{QStringLiteral("link"), link.toString()}}});
    // Fails when an error is scripted or when no session is scripted. In the second case the
    // message falls back to "no code", so the error text is non-empty either way.
    if (!error.isEmpty() || !sessionToGrant) {
        co_return Error{errorKind, error.isEmpty() ? QStringLiteral("no code") : error};
    }
    setSession(sessionToGrant, AuthEvent::SignedIn);
    co_return *sessionToGrant;
}

QCoro::Task<Result<AuthSession>> FakeBackendClient::signInWithPassword(QString email,
                                                                       QString password)
{
    // Only the email is logged; the password is left out of the recorded arguments.
    calls.append({QStringLiteral("signInWithPassword"), {{QStringLiteral("email"), email}}});
    if (!error.isEmpty() || !sessionToGrant) {
        co_return Error{errorKind, error};
    }
    setSession(sessionToGrant, AuthEvent::SignedIn);
    co_return *sessionToGrant;
}

QCoro::Task<Result<std::optional<AuthSession>>>
FakeBackendClient::signUp(QString email, QString password, QJsonObject userMetadata)
{
    calls.append({QStringLiteral("signUp"),
                  {{QStringLiteral("email"), email}, {QStringLiteral("data"), userMetadata}}});
    if (!error.isEmpty()) {
        co_return Error{errorKind, error};
    }
    // Unlike sign-in, a missing sessionToGrant still succeeds: the result holds no session, as
    // when sign-up awaits confirmation, and the auth state stays unchanged.
    if (sessionToGrant) {
        setSession(sessionToGrant, AuthEvent::SignedIn);
    }
    co_return sessionToGrant;
}

QCoro::Task<Result<QUrl>> FakeBackendClient::oauthSignInUrl(QString provider, QUrl redirectTo)
{
    calls.append({QStringLiteral("oauthSignInUrl"),
                  {{QStringLiteral("provider"), provider},
                   {QStringLiteral("redirectTo"), redirectTo.toString()}}});
    if (!error.isEmpty()) {
        co_return Error{errorKind, error};
    }
    // The returned URL only carries the provider; redirectTo is recorded but does not shape the
    // answer.
    co_return QUrl(QStringLiteral("https://accounts.example.test/authorize?provider=") + provider);
}

QCoro::Task<Status> FakeBackendClient::signOut()
{
    calls.append({QStringLiteral("signOut"), {}});
    // Sign-out ignores the scripted error, clears the session and emits SignedOut.
    setSession(std::nullopt, AuthEvent::SignedOut);
    co_return Done{};
}

QCoro::Task<Result<std::optional<QJsonObject>>>
FakeBackendClient::selectSingle(QString table, QString columns, QString filterColumn,
                                QString filterValue)
{
    calls.append({QStringLiteral("selectSingle"),
                  {{QStringLiteral("table"), table},
                   {QStringLiteral("columns"), columns},
                   {QStringLiteral("filterColumn"), filterColumn},
                   {QStringLiteral("filterValue"), filterValue}}});
    if (!error.isEmpty()) {
        co_return Error{errorKind, error};
    }
    // An unset rowToReturn answers as a successful lookup that found no row.
    co_return rowToReturn;
}

QCoro::Task<Status> FakeBackendClient::upsert(QString table, QJsonObject row, QString onConflict)
{
    calls.append({QStringLiteral("upsert"),
                  {{QStringLiteral("table"), table},
                   {QStringLiteral("row"), row},
                   {QStringLiteral("onConflict"), onConflict}}});
    if (!error.isEmpty()) {
        co_return Error{errorKind, error};
    }
    co_return Done{};
}

QCoro::Task<Status> FakeBackendClient::uploadFile(QString bucket, QString objectPath,
                                                  QString filePath, bool replaceExisting,
                                                  QString cacheControl)
{
    calls.append({QStringLiteral("uploadFile"),
                  {{QStringLiteral("bucket"), bucket},
                   {QStringLiteral("objectPath"), objectPath},
                   {QStringLiteral("filePath"), filePath},
                   {QStringLiteral("replaceExisting"), replaceExisting},
                   {QStringLiteral("cacheControl"), cacheControl}}});
    if (!error.isEmpty()) {
        co_return Error{errorKind, error};
    }
    co_return Done{};
}

QCoro::Task<Result<QJsonValue>> FakeBackendClient::invokeFunction(QString name, QJsonObject body)
{
    calls.append({QStringLiteral("invokeFunction"),
                  {{QStringLiteral("name"), name}, {QStringLiteral("body"), body}}});
    if (!error.isEmpty()) {
        co_return Error{errorKind, error};
    }
    // Whatever functionAnswer holds, including an undefined QJsonValue, is returned as the success
    // value.
    co_return functionAnswer;
}
