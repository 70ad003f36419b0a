#include "services/cloud/sign_in_links.h"

#include "services/cloud/backend_client.h"

#include <QPointer>
#include <QUrl>

QCoro::Task<bool> SignInLinks::handleLaunchArguments(BackendClient& client, QStringList arguments)
{
    if (arguments.isEmpty() || !isSignInLink(arguments.first())) {
        co_return false;
    }
    const QUrl link(arguments.first(), QUrl::StrictMode);
    if (!link.isValid()) {
        co_return false;
    }
    const Result<AuthSession> session = co_await client.getSessionFromUrl(link);
    co_return session.ok();
}

void SignInLinks::handleLink(BackendClient& client, const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) {
        return;
    }
    // The client ignores links of other schemes; the outcome reaches the interface through the
    // auth stream, so nothing waits here.
    client.getSessionFromUrl(url);
}
