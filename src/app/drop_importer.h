#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>

class IndexingPipeline;

// Hands what the user drops on the window to the indexing pipeline: image files at once, folders
// after a recursive scan that runs off the interface thread (with the exclude patterns, skipping
// what is already indexed at the same size). Neither files nor folders are copied or moved. QML
// reaches it as `dropImporter`.
class DropImporter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int scansInFlight READ scansInFlight NOTIFY scansInFlightChanged)

public:
    // What one drop came to.
    struct Outcome {
        int queued = 0;         // handed to the pipeline (already waiting ones included)
        int skipped = 0;        // not an image, not a regular file, gone
        int alreadyIndexed = 0; // images of dropped folders indexed before at the same size
        int emptyFolders = 0;   // dropped folders without a single image
        QStringList unreadable; // one message per folder that could not be listed
        QString stoppedReason;  // indexing has stopped (a full disk): nothing is queued
    };

    explicit DropImporter(QObject* parent = nullptr);

    // The pipeline, and where the current exclude patterns come from.
    void attach(IndexingPipeline& pipeline, std::function<QStringList()> excludePatterns);

    int scansInFlight() const { return m_scansInFlight; }

    // The snack bar's text for an outcome; empty when there is nothing to say.
    static QString message(const Outcome& outcome);

public slots:
    // Handles the dropped items in order. `requester` is the drop target: finished() names it, and
    // nothing is announced once it has gone.
    void handleDrop(const QList<QUrl>& urls, QObject* requester);

signals:
    void finished(QObject* requester, const QString& message);
    void scansInFlightChanged();

private:
    QCoro::Task<void> _handleDrop(QList<QUrl> urls, QPointer<QObject> requester);

    QPointer<IndexingPipeline> m_pipeline;
    std::function<QStringList()> m_excludePatterns;
    int m_scansInFlight = 0;
};
