#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The user's settings: one immutable record, stored as one JSON document.
class AppSettings {
public:
    AppSettings() = default;
    AppSettings(QStringList watchedFolders, bool aiEnabled, QString anthropicApiKey,
                bool indexingPaused, QStringList excludePatterns, bool cloudSyncEnabled,
                QString supabaseUrl, QString supabaseAnonKey, bool syncImagesToCloud);

    const QStringList& watchedFolders() const { return m_watchedFolders; }
    bool aiEnabled() const { return m_aiEnabled; }
    const QString& anthropicApiKey() const { return m_anthropicApiKey; }
    bool indexingPaused() const { return m_indexingPaused; }
    const QStringList& excludePatterns() const { return m_excludePatterns; }
    bool cloudSyncEnabled() const { return m_cloudSyncEnabled; }
    const QString& supabaseUrl() const { return m_supabaseUrl; }
    const QString& supabaseAnonKey() const { return m_supabaseAnonKey; }
    bool syncImagesToCloud() const { return m_syncImagesToCloud; }

    // The document in the order of the fields, with the two key fields left empty: their values
    // live in the credential store.
    QJsonObject toJson() const;
    QString encode() const;
    // Nullopt when the document is not an object or any present value has the wrong type.
    static std::optional<AppSettings> fromJson(const QJsonObject& map);
    static std::optional<AppSettings> fromJsonValue(const QJsonValue& value);
    // The default record on any failure.
    static AppSettings decode(const QString& text);

    AppSettings copyWith(std::optional<QStringList> watchedFolders = std::nullopt,
                         std::optional<bool> indexingPaused = std::nullopt,
                         std::optional<QStringList> excludePatterns = std::nullopt) const;

    // Changes beyond copyWith's three fields (the command line's "settings set", key moves).
    AppSettings withCloudSyncEnabled(bool value) const;
    AppSettings withSyncImagesToCloud(bool value) const;
    AppSettings withKeys(QString anthropicApiKey, QString supabaseAnonKey) const;

    bool operator==(const AppSettings&) const = default;

private:
    QStringList m_watchedFolders;
    bool m_aiEnabled = true;
    QString m_anthropicApiKey;
    bool m_indexingPaused = false;
    QStringList m_excludePatterns;
    bool m_cloudSyncEnabled = false;
    QString m_supabaseUrl;
    QString m_supabaseAnonKey;
    bool m_syncImagesToCloud = false;
};
