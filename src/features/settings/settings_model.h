#pragma once

#include "data/models/app_settings.h"
#include "features/settings/privacy_texts.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

class ServiceGraph;

// The watched folders as the settings screen lists them, each with whether it is still there.
class FolderListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { PathRole = Qt::UserRole + 1, MissingRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_folders.size()); }
    void setFolders(const QStringList& folders);
    // Looks at the disk again: a folder deleted after it was added shows as missing.
    void refresh();

signals:
    void countChanged();

private:
    struct Row {
        QString path;
        bool missing = false;
    };
    QList<Row> m_folders;
};

// The settings screen's view model (`settingsModel` in QML). Reads the current settings and the
// account, and writes every change through SettingsController.update; a save that fails is
// announced with `saveFailed` ("Settings could not be saved: …"). Until attached to a service
// graph it shows the default settings and changes nothing.
class SettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(FolderListModel* folders READ folders CONSTANT)
    Q_PROPERTY(QString excludeText READ excludeText NOTIFY settingsChanged)
    Q_PROPERTY(bool indexingPaused READ indexingPaused NOTIFY settingsChanged)
    Q_PROPERTY(bool cloudSyncEnabled READ cloudSyncEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool syncImagesToCloud READ syncImagesToCloud NOTIFY settingsChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY indexingChanged)
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY privacyChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY privacyChanged)
    Q_PROPERTY(QString privacyNote READ privacyNote NOTIFY privacyChanged)
    Q_PROPERTY(QString bannerIcon READ bannerIcon NOTIFY privacyChanged)
public:
    explicit SettingsModel(QObject* parent = nullptr);
    ~SettingsModel() override;

    void attach(ServiceGraph& graph);

    FolderListModel* folders() { return &m_folders; }
    QString excludeText() const;
    bool indexingPaused() const { return m_settings.indexingPaused(); }
    bool cloudSyncEnabled() const { return m_settings.cloudSyncEnabled(); }
    bool syncImagesToCloud() const { return m_settings.syncImagesToCloud(); }
    bool signedIn() const { return m_signedIn; }
    int waitingCount() const { return m_waiting; }
    QString bannerTitle() const;
    QString bannerText() const;
    QString privacyNote() const;
    QString bannerIcon() const;

    // Split at commas, trim each piece, drop the empty ones; order and case kept.
    static QStringList parseExcludePatterns(const QString& text);

    // The folder picker's answer (a file URL) or a plain path. Appended unless already listed
    // (exact comparison); an empty answer changes nothing.
    Q_INVOKABLE void addFolder(const QUrl& folder);
    Q_INVOKABLE void addFolderPath(const QString& path);
    // Removes the first entry equal to `path`.
    Q_INVOKABLE void removeFolder(const QString& path);
    Q_INVOKABLE void commitExcludeText(const QString& text);
    Q_INVOKABLE void setIndexingPaused(bool paused);
    Q_INVOKABLE void setCloudSyncEnabled(bool enabled);
    Q_INVOKABLE void setSyncImagesToCloud(bool enabled);
    Q_INVOKABLE void refreshFolders() { m_folders.refresh(); }

signals:
    void settingsChanged();
    void accountChanged();
    void indexingChanged();
    void privacyChanged();
    void saveFailed(const QString& message);

private:
    void apply(std::function<AppSettings(const AppSettings&)> change);
    void onSettings(const AppSettings& settings);
    PrivacyTexts privacy() const;

    QPointer<ServiceGraph> m_graph;
    AppSettings m_settings;
    bool m_signedIn = false;
    int m_waiting = 0;
    FolderListModel m_folders;
    QList<QMetaObject::Connection> m_connections;
};
