#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

class AppDatabase;
class FakeBackendClient;
class GraphBinding;
class InMemoryCredentialStore;
class QSettings;
class ServiceGraph;
class UiModels;

// A real library for Qt Quick tests (`testLibrary`): a service graph over a temporary folder,
// without text recognition, bound to the view models by the application's own GraphBinding.
// With `withBackend` a fake backend is configured to sign in with (and the sign-in guard is
// on); without it the library is local-only. The helpers put screenshots and collections into
// it and read back what the interface did.
class TestLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY openChanged)
public:
    TestLibrary(UiModels& models, QObject* parent = nullptr);
    ~TestLibrary() override;

    bool isOpen() const { return m_graph != nullptr; }

    // A fresh library (the previous one goes), watching one empty folder, bootstrapped.
    Q_INVOKABLE void open(bool withBackend = false);
    Q_INVOKABLE void close();

    // An indexed screenshot of a generated image; returns its id.
    Q_INVOKABLE qint64 addScreenshot(const QString& title, const QString& ocrText = QString(),
                                     int width = 1600, int height = 1000,
                                     const QString& color = QStringLiteral("#3b82f6"));
    Q_INVOKABLE qint64 createCollection(const QString& name);
    Q_INVOKABLE void addToCollection(qint64 collectionId, qint64 screenshotId);
    Q_INVOKABLE void deleteCollection(qint64 collectionId);
    Q_INVOKABLE QVariantList collectionsOf(qint64 screenshotId) const;
    // Name, colour ("#rrggbb") and member count; an empty map when missing.
    Q_INVOKABLE QVariantMap collection(qint64 collectionId) const;
    Q_INVOKABLE int collectionCount() const;

    // A folder inside the library's temporary folder, created; `removeFolder` deletes it again.
    Q_INVOKABLE QString makeFolder(const QString& name);
    Q_INVOKABLE void removeFolder(const QString& path);
    // Writes a small image into `folder`; returns its path.
    Q_INVOKABLE QString writeImage(const QString& folder, const QString& name);
    // Writes an image into the library folder and hands it to the pipeline as discovered.
    Q_INVOKABLE void discover(const QString& name);
    Q_INVOKABLE int queued() const;
    Q_INVOKABLE bool pipelinePaused() const;
    Q_INVOKABLE int indexedCount() const;

    Q_INVOKABLE void signIn(const QString& email);
    Q_INVOKABLE void signOut();
    // The settings document as stored, and a way to make the next saves fail.
    Q_INVOKABLE QString storedSettings() const;
    Q_INVOKABLE void breakSettingsStore();

signals:
    void openChanged();

private:
    UiModels& m_models;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<InMemoryCredentialStore> m_credentials;
    std::unique_ptr<FakeBackendClient> m_backend;
    std::unique_ptr<ServiceGraph> m_graph;
    std::unique_ptr<GraphBinding> m_binding;
};
