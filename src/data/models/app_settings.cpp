/*
 * Converts the settings record to JSON and back. toJson blanks both key fields, and encode writes
 * that object as text in a fixed field order. decode parses text, fromJsonValue requires an
 * object, and fromJson reads each field through helpers that keep the member default for a missing
 * or null key but reject a wrong type. decode turns any failure into the default record, and the
 * copy methods return changed copies, leaving the original as it was.
 */
#include "data/models/app_settings.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A missing key or null gives the default; anything present must have the field's type.
bool readList(const QJsonObject& map, const char* key, QStringList& out)
{
    const QJsonValue value = map.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return true;
    }
    if (!value.isArray()) {
        return false;
    }
    // The list is built apart from out, so ["a", 1] returns false and leaves out untouched.
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) {
            return false;
        }
        list << element.toString();
    }
    out = list;
    return true;
}

bool readBool(const QJsonObject& map, const char* key, bool& out)
{
    const QJsonValue value = map.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return true;
    }
    // A number such as 1 or a string "true" is rejected, not converted.
    if (!value.isBool()) {
        return false;
    }
    out = value.toBool();
    return true;
}

bool readString(const QJsonObject& map, const char* key, QString& out)
{
    const QJsonValue value = map.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}

} // namespace

AppSettings::AppSettings(QStringList watchedFolders, bool aiEnabled, QString anthropicApiKey,
                         bool indexingPaused, QStringList excludePatterns, bool cloudSyncEnabled,
                         QString supabaseUrl, QString supabaseAnonKey, bool syncImagesToCloud)
    : m_watchedFolders(std::move(watchedFolders))
    , m_aiEnabled(aiEnabled)
    , m_anthropicApiKey(std::move(anthropicApiKey))
    , m_indexingPaused(indexingPaused)
    , m_excludePatterns(std::move(excludePatterns))
    , m_cloudSyncEnabled(cloudSyncEnabled)
    , m_supabaseUrl(std::move(supabaseUrl))
    , m_supabaseAnonKey(std::move(supabaseAnonKey))
    , m_syncImagesToCloud(syncImagesToCloud)
{
}

QJsonObject AppSettings::toJson() const
{
    // QJsonObject sorts its keys; encode() writes the fields in their declared order itself.
    return QJsonObject{
        {QStringLiteral("watchedFolders"), QJsonArray::fromStringList(m_watchedFolders)},
        {QStringLiteral("aiEnabled"), m_aiEnabled},
        {QStringLiteral("anthropicApiKey"), QString()},
        {QStringLiteral("indexingPaused"), m_indexingPaused},
        {QStringLiteral("excludePatterns"), QJsonArray::fromStringList(m_excludePatterns)},
        {QStringLiteral("cloudSyncEnabled"), m_cloudSyncEnabled},
        {QStringLiteral("supabaseUrl"), m_supabaseUrl},
        {QStringLiteral("supabaseAnonKey"), QString()},
        {QStringLiteral("syncImagesToCloud"), m_syncImagesToCloud},
    };
}

QString AppSettings::encode() const
{
    // A key missing from this array is not written, so a new field needs an entry here as well as
    // in toJson.
    static const char* const order[] = {"watchedFolders", "aiEnabled",       "anthropicApiKey",
                                        "indexingPaused", "excludePatterns", "cloudSyncEnabled",
                                        "supabaseUrl",    "supabaseAnonKey", "syncImagesToCloud"};
    const QJsonObject map = toJson();
    QByteArray text = "{";
    for (const char* key : order) {
        // The text is just "{" before the first member, so only the later members get a leading
        // comma.
        if (text.size() > 1) {
            text += ',';
        }
        // Encode each member through a one-element array to get JSON's own escaping.
        const QByteArray keyJson = QJsonDocument(QJsonArray{QString::fromLatin1(key)})
                                       .toJson(QJsonDocument::Compact)
                                       .chopped(1)
                                       .mid(1);
        // Likewise [false] becomes false, and [["a"]] becomes ["a"].
        const QByteArray valueJson = QJsonDocument(QJsonArray{map.value(QLatin1String(key))})
                                         .toJson(QJsonDocument::Compact)
                                         .chopped(1)
                                         .mid(1);
        text += keyJson + ':' + valueJson;
    }
    text += '}';
    return QString::fromUtf8(text);
}

std::optional<AppSettings> AppSettings::fromJson(const QJsonObject& map)
{
    AppSettings s;
    // The && stops at the first wrong-typed field, and s is then dropped. Fields that are absent
    // keep the member defaults, so {} gives aiEnabled true and every other field empty or false.
    const bool ok = readList(map, "watchedFolders", s.m_watchedFolders) &&
                    readBool(map, "aiEnabled", s.m_aiEnabled) &&
                    readString(map, "anthropicApiKey", s.m_anthropicApiKey) &&
                    readBool(map, "indexingPaused", s.m_indexingPaused) &&
                    readList(map, "excludePatterns", s.m_excludePatterns) &&
                    readBool(map, "cloudSyncEnabled", s.m_cloudSyncEnabled) &&
                    readString(map, "supabaseUrl", s.m_supabaseUrl) &&
                    readString(map, "supabaseAnonKey", s.m_supabaseAnonKey) &&
                    readBool(map, "syncImagesToCloud", s.m_syncImagesToCloud);
    if (!ok) {
        return std::nullopt;
    }
    return s;
}

std::optional<AppSettings> AppSettings::fromJsonValue(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    return fromJson(value.toObject());
}

AppSettings AppSettings::decode(const QString& text)
{
    QJsonParseError error{};
    // Parsed through an array so that a top-level scalar is also recognised as "not an object".
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1) {
        return AppSettings();
    }
    return fromJsonValue(document.array().first()).value_or(AppSettings());
}

AppSettings AppSettings::copyWith(std::optional<QStringList> watchedFolders,
                                  std::optional<bool> indexingPaused,
                                  std::optional<QStringList> excludePatterns) const
{
    // A nullopt argument keeps the current value, so copyWith(std::nullopt, true) changes only the
    // pause flag.
    AppSettings copy = *this;
    if (watchedFolders) {
        copy.m_watchedFolders = std::move(*watchedFolders);
    }
    if (indexingPaused) {
        copy.m_indexingPaused = *indexingPaused;
    }
    if (excludePatterns) {
        copy.m_excludePatterns = std::move(*excludePatterns);
    }
    return copy;
}

AppSettings AppSettings::withCloudSyncEnabled(bool value) const
{
    AppSettings copy = *this;
    copy.m_cloudSyncEnabled = value;
    return copy;
}

AppSettings AppSettings::withSyncImagesToCloud(bool value) const
{
    AppSettings copy = *this;
    copy.m_syncImagesToCloud = value;
    return copy;
}

AppSettings AppSettings::withKeys(QString anthropicApiKey, QString supabaseAnonKey) const
{
    AppSettings copy = *this;
    // Both keys are replaced together; this is the only way to change them in an existing record.
    copy.m_anthropicApiKey = std::move(anthropicApiKey);
    copy.m_supabaseAnonKey = std::move(supabaseAnonKey);
    return copy;
}
