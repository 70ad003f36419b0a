/*
 * Hands a new auth listener the latest state at once, then forwards every later authStateChanged
 * to it.
 */
#include "services/cloud/backend_client.h"

QMetaObject::Connection
BackendClient::subscribeAuthState(QObject* context, std::function<void(const AuthState&)> listener)
{
    listener(latestAuthState());
    return connect(this, &BackendClient::authStateChanged, context, std::move(listener));
}
