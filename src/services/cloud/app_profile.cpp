/*
 * Builds a profile from the auth user and an optional profile row, taking each field from the row
 * first and from the user as a fallback, and cleans the text of unprintable characters.
 * displayName and initials are derived from the stored name and e-mail on each call.
 */
#include "services/cloud/app_profile.h"

#include "core/utils/text_utils.h"
#include "services/cloud/backend_time.h"

#include <QRegularExpression>

AppProfile::AppProfile(QString email, QString fullName, std::optional<QDateTime> createdAt)
    : m_email(std::move(email))
    , m_fullName(std::move(fullName))
    , m_createdAt(std::move(createdAt))
{
}

AppProfile AppProfile::build(const AuthUser& user, const std::optional<QJsonObject>& row)
{
    const QJsonObject columns = row.value_or(QJsonObject());

    QString email = user.email;
    const QJsonValue rowEmail = columns.value(QStringLiteral("email"));
    // A row e-mail is used only when it is a non-blank string.
    if (rowEmail.isString() && !rowEmail.toString().trimmed().isEmpty()) {
        email = rowEmail.toString();
    }

    QString fullName;
    const QJsonValue rowName = columns.value(QStringLiteral("full_name"));
    const QJsonValue metadataName = user.userMetadata.value(QStringLiteral("full_name"));
    // Any string in the row wins, even an empty one, which hides the metadata name; displayName
    // then falls back to the e-mail.
    if (rowName.isString()) {
        fullName = rowName.toString();
    } else if (metadataName.isString()) {
        fullName = metadataName.toString();
    }

    std::optional<QDateTime> createdAt;
    const QJsonValue rowCreated = columns.value(QStringLiteral("created_at"));
    if (rowCreated.isString()) {
        createdAt = parseBackendTime(rowCreated.toString());
    }
    // The user's creation time is used when the row has none or its text gave no time.
    if (!createdAt && user.createdAt.isValid()) {
        createdAt = user.createdAt;
    }
    // Both come from the backend and are printed and shown as they are.
    return AppProfile(TextUtils::printable(email), TextUtils::printable(fullName), createdAt);
}

QString AppProfile::displayName() const
{
    const QString name = m_fullName.trimmed();
    if (!name.isEmpty()) {
        return name;
    }
    // The part before the first "@"; an e-mail without "@" is used whole, and an empty one leads
    // to the fixed fallback name.
    const QString local = m_email.section(u'@', 0, 0);
    if (!local.isEmpty()) {
        return local;
    }
    return QStringLiteral("Lorimek user");
}

QString AppProfile::initials() const
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // "Ada King Lovelace" gives "AL", "ada" gives "A", and a display name made only of whitespace
    // gives "U".
    const QStringList pieces = displayName().split(whiteSpace, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return QStringLiteral("U");
    }
    if (pieces.size() == 1) {
        return pieces.first().left(1).toUpper();
    }
    return (pieces.first().left(1) + pieces.last().left(1)).toUpper();
}
