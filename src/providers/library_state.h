#pragma once

#include "data/models/collection.h"
#include "data/models/indexing_status.h"
#include "data/models/screenshot.h"
#include "data/models/screenshot_records.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class CollectionRepository;
class ScreenshotRepository;

// A revision counter the views depend on: starts at 0, only ever increases.
class RevisionCounter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY valueChanged)
public:
    using QObject::QObject;
    int value() const { return m_value; }
    void increment()
    {
        ++m_value;
        emit valueChanged(m_value);
    }

signals:
    void valueChanged(int value);

private:
    int m_value = 0;
};

// The latest status of the indexing pipeline; none until the first one arrives.
class IndexingStatusState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<IndexingStatus>& status() const { return m_status; }
    void set(const IndexingStatus& status)
    {
        m_status = status;
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<IndexingStatus> m_status;
};

// A value computed from the store, computed again whenever its revision counter moves. A failure
// is held as the entry's error until the next revision.
template <typename T> class ComputedValue {
public:
    const T& value() const { return m_value; }
    const QString& error() const { return m_error; }

protected:
    void assign(const std::function<T()>& compute);

    T m_value{};
    QString m_error;
};

struct LibraryCounts {
    qint64 favorites = 0;
    qint64 total = 0;
    bool operator==(const LibraryCounts&) const = default;
};

class LibraryCountsState : public QObject, public ComputedValue<LibraryCounts> {
    Q_OBJECT
public:
    LibraryCountsState(const ScreenshotRepository& repository, RevisionCounter& revision,
                       QObject* parent = nullptr);
    void recompute();

signals:
    void changed();

private:
    const ScreenshotRepository& m_repository;
};

class CategoriesState : public QObject, public ComputedValue<QList<CategoryCount>> {
    Q_OBJECT
public:
    CategoriesState(const ScreenshotRepository& repository, RevisionCounter& revision,
                    QObject* parent = nullptr);
    void recompute();

signals:
    void changed();

private:
    const ScreenshotRepository& m_repository;
};

class CollectionsState : public QObject, public ComputedValue<QList<Collection>> {
    Q_OBJECT
public:
    CollectionsState(const CollectionRepository& repository, RevisionCounter& revision,
                     QObject* parent = nullptr);
    void recompute();

signals:
    void changed();

private:
    const CollectionRepository& m_repository;
};

// The screenshot open in the viewer, if any.
class SelectedScreenshotState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<Screenshot>& screenshot() const { return m_screenshot; }
    void set(std::optional<Screenshot> screenshot)
    {
        m_screenshot = std::move(screenshot);
        emit changed(m_screenshot);
    }

signals:
    void changed(const std::optional<Screenshot>& screenshot);

private:
    std::optional<Screenshot> m_screenshot;
};

// Turns the repositories' change notifications into the two revision counters: a burst of
// screenshot changes moves the library revision once, 250 ms after the last; a collection change
// moves both at once.
class ChangeFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int debounceMs = 250;

    ChangeFeed(ScreenshotRepository& screenshots, CollectionRepository& collections,
               RevisionCounter& libraryRevision, RevisionCounter& collectionsRevision,
               QObject* parent = nullptr);
    ~ChangeFeed() override;

private:
    RevisionCounter& m_libraryRevision;
    RevisionCounter& m_collectionsRevision;
    QTimer m_timer;
    QMetaObject::Connection m_screenshotSubscription;
    QMetaObject::Connection m_collectionSubscription;
};
