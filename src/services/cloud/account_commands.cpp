/*
 * Runs the "account" command-line commands against CloudSyncService and returns 0, 1 or 2 as the
 * exit code. The first word picks status, signout, signin or signup. Signin and signup first parse
 * their arguments, then read the password as one line from the input stream, call the service, and
 * finally report either the signed-in e-mail or that the e-mail is still to be confirmed. Results
 * go to out; prompts, errors and the usage text go to err.
 */
#include "services/cloud/account_commands.h"

#include "services/cloud/cloud_sync_service.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr auto kUsage = "Usage: account signin EMAIL | account signup EMAIL [--name NAME] | "
                        "account signout | account status [--json]";
constexpr auto kAwaitingConfirmation =
    "Account created. Check your inbox to confirm your email, then sign in.";

int usage(QTextStream& err)
{
    // Every usage error returns 2.
    err << kUsage << Qt::endl;
    return 2;
}

std::optional<QString> readPassword(QTextStream& input, QTextStream& err)
{
    // The prompt goes to err, so it never mixes into what out prints.
    err << "Password: " << Qt::flush;
    const QString password = input.readLine();
    // A null string means the input ended; an empty line is still a password (the empty string)
    // and is passed on.
    if (password.isNull()) {
        return std::nullopt;
    }
    return password;
}

QCoro::Task<int> status(CloudSyncService& cloud, bool json, QTextStream& out, QTextStream& err)
{
    const std::optional<AuthUser> user = cloud.currentUser();
    std::optional<AppProfile> profile;
    // A backend that cannot be reached or read in time fails the command (after what the session
    // itself tells); a refusal to show the profile row does not, the session's user stands in.
    int exitCode = 0;
    // The profile is read only when the session has a user.
    if (user) {
        const CloudSyncService::ProfileReading reading = co_await cloud.readProfile();
        profile = reading.profile;
        // Other kinds of problem leave the exit code at 0; whether a profile came back decides
        // what is printed below.
        if (reading.problem && (reading.problem->kind == ErrorKind::Timeout ||
                                reading.problem->kind == ErrorKind::Network)) {
            err << "The profile could not be read: " << reading.problem->message << Qt::endl;
            exitCode = 1;
        }
    }
    if (json) {
        // "configured" and "signedIn" are always present; "signedIn" follows the session user even
        // when no profile was read.
        QJsonObject report{{QStringLiteral("configured"), cloud.isConfigured()},
                           {QStringLiteral("signedIn"), user.has_value()}};
        if (user && profile) {
            report.insert(QStringLiteral("email"), profile->email());
            report.insert(QStringLiteral("fullName"), profile->fullName());
            report.insert(QStringLiteral("displayName"), profile->displayName());
            report.insert(QStringLiteral("initials"), profile->initials());
            // UTC in ISO form, or an explicit JSON null when the profile has no creation time.
            report.insert(QStringLiteral("memberSince"),
                          profile->createdAt() ? profile->createdAt()->toUTC().toString(Qt::ISODate)
                                               : QJsonValue(QJsonValue::Null));
        }
        // The JSON report is printed even when the exit code is 1, and the JSON path never prints
        // the not-configured message.
        out << QJsonDocument(report).toJson(QJsonDocument::Compact) << Qt::endl;
        co_return exitCode;
    }
    if (!cloud.isConfigured()) {
        // Not configured always gives exit code 0.
        out << "Not signed in (" << CloudSyncService::notConfiguredMessage << ")" << Qt::endl;
        co_return 0;
    }
    // A session user whose profile did not come back is also reported as not signed in, and the
    // exit code from the read is kept.
    if (!user || !profile) {
        out << "Not signed in" << Qt::endl;
        co_return exitCode;
    }
    out << "Signed in as " << profile->email() << Qt::endl
        << "Name: " << profile->displayName() << Qt::endl
        << "Initials: " << profile->initials() << Qt::endl;
    if (profile->createdAt()) {
        // Month name and four-digit year, without the UTC conversion the JSON report does.
        out << "Member since: " << profile->createdAt()->toString(QStringLiteral("MMMM yyyy"))
            << Qt::endl;
    }
    co_return exitCode;
}

} // namespace

QCoro::Task<int> runAccountCommand(QStringList arguments, CloudSyncService& cloud,
                                   QTextStream& input, QTextStream& out, QTextStream& err)
{
    if (arguments.isEmpty()) {
        co_return usage(err);
    }
    const QString command = arguments.takeFirst();

    if (command == QLatin1String("status")) {
        // Only the single word "--json" is accepted, so "status --json --json" is a usage error.
        if (!arguments.isEmpty() && arguments != QStringList{QStringLiteral("--json")}) {
            co_return usage(err);
        }
        co_return co_await status(cloud, !arguments.isEmpty(), out, err);
    }

    if (command == QLatin1String("signout")) {
        if (!arguments.isEmpty()) {
            co_return usage(err);
        }
        co_await cloud.signOut();
        out << "Signed out" << Qt::endl;
        co_return 0;
    }

    if (command != QLatin1String("signin") && command != QLatin1String("signup")) {
        co_return usage(err);
    }
    QString email;
    QString name;
    // "--name" takes the next word only for signup, and the first word not starting with "--"
    // becomes the e-mail. Any second e-mail, other option, or a trailing "--name" with no value is
    // a usage error: for "signup a@b --name", "--name" has no value, falls through to the second
    // branch, starts with "--", and so fails.
    while (!arguments.isEmpty()) {
        const QString word = arguments.takeFirst();
        if (command == QLatin1String("signup") && word == QLatin1String("--name") &&
            !arguments.isEmpty()) {
            name = arguments.takeFirst();
        } else if (email.isNull() && !word.startsWith(QLatin1String("--"))) {
            email = word.trimmed();
        } else {
            co_return usage(err);
        }
    }
    // An e-mail of only spaces is trimmed to empty and rejected here.
    if (email.isEmpty()) {
        co_return usage(err);
    }
    const std::optional<QString> password = readPassword(input, err);
    if (!password) {
        err << "No password given." << Qt::endl;
        co_return 1;
    }
    Status outcome = Done{};
    if (command == QLatin1String("signin")) {
        outcome = co_await cloud.signIn(email, *password);
    } else {
        outcome = co_await cloud.signUp(email, *password, name);
    }
    if (!outcome.ok()) {
        err << outcome.errorMessage() << Qt::endl;
        co_return 1;
    }
    // A successful signup without a session means confirmation is pending. Signin prints the
    // session's e-mail, or the typed one if no user is available.
    if (cloud.isSignedIn()) {
        const std::optional<AuthUser> user = cloud.currentUser();
        out << "Signed in as " << (user ? user->email : email) << Qt::endl;
    } else {
        out << kAwaitingConfirmation << Qt::endl;
    }
    co_return 0;
}
