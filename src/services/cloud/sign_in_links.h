#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

class BackendClient;

// Sign-in links ("io.supabase.lorimek://…") reaching the application: as the first launch
// argument, or from a later launch through the running instance.
class SignInLinks {
public:
    static inline const QString prefix = QStringLiteral("io.supabase.lorimek://");

    // A plain, case-sensitive prefix test.
    static bool isSignInLink(const QString& argument) { return argument.startsWith(prefix); }

    // `arguments` are the launch arguments without the program name.
    // When the first argument is a sign-in link, asks the client for a session from it and
    // waits; every failure is ignored. Gives whether a session came of it.
    static QCoro::Task<bool> handleLaunchArguments(BackendClient& client, QStringList arguments);

    // For the life of `context`: each link that `source` emits through `signal` is handed to the
    // client without waiting; failures are ignored.
    template <typename Source, typename Signal>
    static QMetaObject::Connection follow(Source* source, Signal signal, BackendClient& client,
                                          QObject* context)
    {
        return QObject::connect(source, signal, context,
                                [&client](const QString& link) { handleLink(client, link); });
    }

    // Starts the exchange of one link and drops its outcome.
    static void handleLink(BackendClient& client, const QString& link);
};
