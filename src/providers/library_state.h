#pragma once

#include "core/utils/result.h"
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

struct LibraryCounts {
    qint64 favorites = 0;
    qint64 total = 0;
    bool operator==(const LibraryCounts&) const = default;
};

// The signal side of a computed entry (templates cannot declare signals).
class ComputedEntryBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// A value computed from the store, computed again whenever its revision counter moves. A failure
// is held as the entry's error until the next revision.
template <typename T> class ComputedEntry : public ComputedEntryBase {
public:
    ComputedEntry(std::function<Result<T>()> compute, RevisionCounter& revision,
                  QObject* parent = nullptr)
        : ComputedEntryBase(parent)
        , m_compute(std::move(compute))
    {
        connect(&revision, &RevisionCounter::valueChanged, this, &ComputedEntry::recompute);
        recompute();
    }

    // The latest value computed without a failure.
    const T& value() const { return m_value; }
    // The failure of the latest computation, if it failed.
    const std::optional<Error>& error() const { return m_error; }

    void recompute()
    {
        Result<T> computed = m_compute();
        if (computed.ok()) {
            m_value = std::move(computed).value();
            m_error.reset();
        } else {
            m_error = computed.error();
        }
        emit changed();
    }

private:
    std::function<Result<T>()> m_compute;
    T m_value{};
    std::optional<Error> m_error;
};

// libraryCountsProvider, categoriesProvider and collectionsProvider.
class LibraryCountsState : public ComputedEntry<LibraryCounts> {
public:
    LibraryCountsState(const ScreenshotRepository& repository, RevisionCounter& revision);
};

class CategoriesState : public ComputedEntry<QList<CategoryCount>> {
public:
    CategoriesState(const ScreenshotRepository& repository, RevisionCounter& revision);
};

class CollectionsState : public ComputedEntry<QList<Collection>> {
public:
    CollectionsState(const CollectionRepository& repository, RevisionCounter& revision);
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
