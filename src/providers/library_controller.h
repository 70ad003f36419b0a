#pragma once

#include "data/models/library_filter.h"
#include "data/models/screenshot.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class RevisionCounter;
class ScreenshotRepository;

// Names the filter of a library view; two keys are equal when their three fields are.
struct LibraryKey {
    std::optional<QString> category;
    std::optional<qint64> collectionId;
    bool favoritesOnly = false;

    bool operator==(const LibraryKey&) const = default;
    LibraryFilter filter() const;
};

size_t qHash(const LibraryKey& key, size_t seed = 0);

// What a library view shows. Immutable; the initial state is loading with nothing loaded.
struct LibraryState {
    QList<Screenshot> items; // newest first, as the store pages them
    qint64 total = 0;        // how many screenshots match the filter
    bool loading = true;     // only before the first load has finished
    bool hasMore = true;     // fewer items loaded than `total`
};

// The paged loader of one key: loads 120 screenshots at a time, and on every library revision
// re-reads what is on screen (at least 120, at most 4,800) so the user's scroll depth survives.
// Reads are synchronous; a failed read leaves the state as it was.
class LibraryController : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 120;
    static constexpr int refreshLimit = 4800;

    LibraryController(ScreenshotRepository& repository, LibraryKey key, RevisionCounter& revision,
                      QObject* parent = nullptr);

    const LibraryKey& key() const { return m_key; }
    const LibraryState& state() const { return m_state; }
    bool busy() const { return m_busy; }

    // The next page, when not busy and something is left.
    void loadMore();
    // Re-reads the loaded items (at least one page, at most 4,800) from the start.
    void refresh();
    // Stops following the library revision and announcing changes (the controller is released).
    void detach();

signals:
    void stateChanged();
    void busyChanged(bool busy);

private:
    void _load(bool reset);
    void read(int limit, int offset, bool append);
    void setBusy(bool busy);

    ScreenshotRepository& m_repository;
    const LibraryKey m_key;
    LibraryState m_state;
    bool m_busy = false;
    QMetaObject::Connection m_revisionConnection;
};

// `libraryControllerProvider`: one controller per key while something watches it. A watcher holds
// the returned handle; when the last handle of a key goes, its controller is released, and the
// next watcher of that key starts from the initial state.
class LibraryControllers : public QObject {
    Q_OBJECT
public:
    LibraryControllers(ScreenshotRepository& repository, RevisionCounter& revision,
                       QObject* parent = nullptr);

    std::shared_ptr<LibraryController> watch(const LibraryKey& key);
    // The live controller of a key, if something watches it.
    std::shared_ptr<LibraryController> find(const LibraryKey& key) const;
    qsizetype liveCount() const { return m_live.size(); }

private:
    void release(LibraryController* controller);

    ScreenshotRepository& m_repository;
    RevisionCounter& m_revision;
    QHash<LibraryKey, std::weak_ptr<LibraryController>> m_live;
};

// `selectedCategoryProvider`: the category chosen on the dashboard, none at first; kept for the
// whole run.
class SelectedCategoryState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<QString>& category() const { return m_category; }
    void set(std::optional<QString> category);

signals:
    void changed();

private:
    std::optional<QString> m_category;
};
