/*
 * Backs one visit to the sign-in page. submit and signInWithGoogle check the busy flag, set it and
 * start the run coroutine, which awaits the cloud service and hands the outcome to finish. finish
 * clears busy, then either shows an error, goes to the root route, waits for the Google link, or
 * shows the confirmation notice and switches to sign-in mode. The private setters emit their
 * signals only when a value actually changes. All mode-dependent texts are announced by
 * signUpModeChanged.
 */
#include "features/auth/auth_form.h"

#include "app/router.h"
#include "features/profile/account_model.h"
#include "services/cloud/cloud_sync_service.h"

AuthForm::AuthForm(QObject* parent)
    : QObject(parent)
{
}

void AuthForm::setAccount(AccountModel* account)
{
    // The same account again sends no signal, so bindings are not re-evaluated.
    if (m_account == account) {
        return;
    }
    m_account = account;
    emit accountChanged();
}

QString AuthForm::title() const
{
    return m_signUpMode ? QStringLiteral("Create your account") : QStringLiteral("Welcome back");
}

QString AuthForm::subtitle() const
{
    return m_signUpMode ? QStringLiteral("Sync your screenshot library across all your devices.")
                        : QStringLiteral("Sign in to your Lorimek account.");
}

QString AuthForm::submitText() const
{
    return m_signUpMode ? QStringLiteral("Create account") : QStringLiteral("Sign in");
}

QString AuthForm::footerQuestion() const
{
    return m_signUpMode ? QStringLiteral("Already have an account?")
                        : QStringLiteral("Don't have an account?");
}

QString AuthForm::footerLink() const
{
    return m_signUpMode ? QStringLiteral("Sign in") : QStringLiteral("Sign up");
}

QString AuthForm::validateEmail(const QString& email)
{
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Enter your email");
    }
    // Only checks for an "@" and a "." anywhere: "a@b" fails, "a.b@c" passes.
    if (!trimmed.contains(u'@') || !trimmed.contains(u'.')) {
        return QStringLiteral("Enter a valid email");
    }
    return QString();
}

QString AuthForm::validatePassword(const QString& password)
{
    // size counts UTF-16 units exactly as typed, spaces included: "12345" fails, "12345 " passes.
    return password.size() < 6 ? QStringLiteral("At least 6 characters") : QString();
}

bool AuthForm::submit(const QString& name, const QString& email, const QString& password)
{
    // A second request while one runs is refused, so each form has at most one request in flight.
    if (m_busy) {
        return false;
    }
    setMessages(QString(), QString());
    // Both messages are set in one call, so a single fieldErrorsChanged carries both results.
    setFieldErrors(validateEmail(email), validatePassword(password));
    if (!m_emailError.isEmpty() || !m_passwordError.isEmpty()) {
        return false;
    }
    setBusy(true);
    // run is started without being awaited, so submit returns true once the request is sent and
    // the result arrives later through finish. The e-mail goes out trimmed; the password and name
    // go out as given.
    run(m_signUpMode ? Request::SignUp : Request::SignIn, email.trimmed(), password, name);
    return true;
}

bool AuthForm::signInWithGoogle()
{
    if (m_busy) {
        return false;
    }
    setMessages(QString(), QString());
    setBusy(true);
    run(Request::Google, QString(), QString(), QString());
    return true;
}

QCoro::Task<void> AuthForm::run(Request request, QString email, QString password, QString name)
{
    QPointer<AuthForm> self(this);
    QPointer<CloudSyncService> cloud = m_account ? m_account->cloud() : nullptr;
    // Without an account or its cloud service, the outcome stays this NotConfigured error, which
    // finish shows like any other failure.
    Status outcome = Error{ErrorKind::NotConfigured, CloudSyncService::notConfiguredMessage};
    if (cloud) {
        switch (request) {
        case Request::SignUp:
            outcome = co_await cloud->signUp(email, password, name);
            break;
        case Request::SignIn:
            outcome = co_await cloud->signIn(email, password);
            break;
        case Request::Google:
            outcome = co_await cloud->signInWithGoogle();
            break;
        }
    }
    // The page went away meanwhile: nothing of it is left to change.
    if (!self) {
        co_return;
    }
    // Reached only while self is alive, so finish may touch members.
    finish(request, outcome);
}

void AuthForm::finish(Request request, const Status& outcome)
{
    setBusy(false);
    if (!outcome.ok()) {
        setMessages(outcome.errorMessage(), QString());
        return;
    }
    // The cloud is looked up again because setAccount may have replaced the account during the
    // request.
    CloudSyncService* cloud = m_account ? m_account->cloud() : nullptr;
    if (cloud && cloud->isSignedIn()) {
        if (Router* router = m_account->router()) {
            router->go(QStringLiteral("/"));
        }
        return;
    }
    // Google completes later through the sign-in link; the route guard then leaves this page.
    if (request == Request::Google) {
        return;
    }
    // The account exists but must be confirmed by e-mail first.
    setMessages(QString(), confirmationNotice);
    // After a sign-up, the form switches to sign-in so the user can sign in once confirmed. A
    // sign-in that leaves no session gets the same notice.
    if (m_signUpMode) {
        m_signUpMode = false;
        emit signUpModeChanged();
    }
}

void AuthForm::toggleMode()
{
    // Ignored while busy, because finish reads the mode when the request ends.
    if (m_busy) {
        return;
    }
    m_signUpMode = !m_signUpMode;
    setMessages(QString(), QString());
    emit signUpModeChanged();
}

void AuthForm::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    emit passwordHiddenChanged();
}

void AuthForm::clearEmailError()
{
    // Keeps the password message; a signal goes out only if the e-mail message was not already
    // empty.
    setFieldErrors(QString(), m_passwordError);
}

void AuthForm::clearPasswordError()
{
    setFieldErrors(m_emailError, QString());
}

void AuthForm::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    emit busyChanged();
}

void AuthForm::setMessages(const QString& error, const QString& notice)
{
    if (m_error == error && m_notice == notice) {
        return;
    }
    m_error = error;
    m_notice = notice;
    emit messagesChanged();
}

void AuthForm::setFieldErrors(const QString& email, const QString& password)
{
    if (m_emailError == email && m_passwordError == password) {
        return;
    }
    m_emailError = email;
    m_passwordError = password;
    emit fieldErrorsChanged();
}
