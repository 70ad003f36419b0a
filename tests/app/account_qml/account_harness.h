#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <memory>

class QQmlEngine;
class QQuickItem;

// The account screens and drop import over real services for Qt Quick tests: a fresh library in
// a temporary folder, the service graph, the view models bound to it and, when asked for, a
// cloud backend on 127.0.0.1 (the loopback server) behind the real backend client. QML reaches
// it as `harness`; each start() replaces everything, including the context properties.
class AccountHarness : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString openedUrl READ openedUrl NOTIFY openedUrlChanged)
    Q_PROPERTY(QString dataDirectory READ dataDirectory NOTIFY started)
    Q_PROPERTY(QString dropMessage READ dropMessage NOTIFY dropFinished)
    Q_PROPERTY(int dropCount READ dropCount NOTIFY dropFinished)

public:
    explicit AccountHarness(QQmlEngine& engine, QObject* parent = nullptr);
    ~AccountHarness() override;

    QString openedUrl() const { return m_openedUrl; }
    QString dataDirectory() const;
    // The snack bar text of the latest finished drop.
    QString dropMessage() const { return m_dropMessage; }
    // Drops finished since start().
    int dropCount() const { return m_dropCount; }

public slots:
    // mode: "local" (no backend), "backend" (the loopback server), "noSecretService" (the
    // loopback server, and no credential store keeps the session), "failingProfile" (signed
    // in, and reading the profile fails).
    bool start(const QString& mode);

    // Backend accounts and answers.
    QString addUser(const QString& email, const QString& password, const QString& fullName,
                    bool confirmed);
    void setAutoConfirm(bool autoConfirm);
    void setProfileRow(const QString& email, const QString& fullName, const QString& createdAt);
    // The next request to `path` is refused with the backend's `message`, after `delayMs`.
    void refuseNext(const QString& path, int status, const QString& message, int delayMs);
    // The next request to `path` gets `json` with `status`, after `delayMs`.
    void answerNext(const QString& path, int status, const QString& json, int delayMs);
    // The JSON body of the latest request to `path`; empty when there was none.
    QString lastRequestBody(const QString& path) const;
    int requestCount(const QString& method, const QString& path) const;
    // Answers the backend has sent so far.
    int answeredCount() const;
    // Signs in without the interface.
    void signIn(const QString& email, const QString& password);
    // Completes a Google sign-in that opened `openedUrl`: the provider signs in `email` and the
    // browser returns through the sign-in link.
    void completeGoogleSignIn(const QString& email);

    // Library.
    void addScreenshots(int total, int favorites);
    // Every path the store holds, sorted.
    QStringList storedPaths() const;
    // Files the pipeline finished since start, and whether it has nothing left to do.
    int processedCount() const;
    bool pipelineIdle() const;
    void setExcludePatterns(const QStringList& patterns);
    // Watches only `relative` (created when missing), so a shown shell never scans the
    // machine's own picture folders.
    void watchOnly(const QString& relative);

    // Files. Paths are relative to the harness's folder unless absolute.
    QString path(const QString& relative) const;
    // A small generated PNG (or JPEG, by the extension) at `relative`; gives its path.
    QString makeImage(const QString& relative) const;
    QString makeFile(const QString& relative, const QByteArray& content) const;

    // The desktop clipboard's text.
    QString clipboardText() const;
    void setClipboardText(const QString& text);

    // Drags through the window, as the desktop's drag and drop delivers them: the files of
    // `paths` enter over `item`'s centre, then leave again or are dropped.
    bool dragEnter(QQuickItem* item, const QStringList& paths);
    void dragLeave(QQuickItem* item);
    bool drop(QQuickItem* item, const QStringList& paths);
    // Drops, then deletes `item` at once: gone before anything of the drop can complete.
    bool dropAndDelete(QQuickItem* item, const QStringList& paths);

signals:
    void openedUrlChanged();
    void dropFinished();
    void started();

private:
    struct Session;
    void exposeModels();

    QQmlEngine& m_engine;
    std::unique_ptr<Session> m_session;
    QString m_openedUrl;
    QString m_dropMessage;
    int m_dropCount = 0;
};
