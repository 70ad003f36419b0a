/*
 * Holds the paged library loaders and the registry that shares one loader per filter key. A loader
 * reads its count and its page synchronously, replaces its immutable state, and announces it; a
 * revision tick re-reads from offset 0. The registry keeps weak references, and a handle's deleter
 * removes the key's expired entry and defers the loader's deletion. The selected dashboard
 * category is a plain value with a change signal.
 */
#include "providers/library_controller.h"

#include "core/utils/log.h"
#include "data/repositories/screenshot_repository.h"
#include "providers/library_state.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <exception>

// The category's default level is warning, so the debug timing lines below stay silent unless the
// category is enabled.
Q_LOGGING_CATEGORY(lcLibraryTiming, "lorimek.library.timing", QtWarningMsg)

LibraryFilter LibraryKey::filter() const
{
    LibraryFilter filter;
    filter.favoritesOnly = favoritesOnly;
    filter.collectionId = collectionId;
    filter.category = category;
    return filter;
}

size_t qHash(const LibraryKey& key, size_t seed)
{
    // The presence flags are hashed as well, so an absent category and an empty one (or an absent
    // id and id 0) hash differently, matching operator==.
    return qHashMulti(seed, key.category.value_or(QString()), key.category.has_value(),
                      key.collectionId.value_or(0), key.collectionId.has_value(),
                      key.favoritesOnly);
}

LibraryController::LibraryController(ScreenshotRepository& repository, LibraryKey key,
                                     RevisionCounter& revision, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_key(std::move(key))
{
    // The first page is read synchronously before the revision is followed, so a new controller
    // already holds its state when the constructor returns.
    _load(true);
    m_revisionConnection =
        connect(&revision, &RevisionCounter::valueChanged, this, &LibraryController::refresh);
}

void LibraryController::detach()
{
    disconnect(m_revisionConnection);
    // After the revision connection is cut, disconnect() with no arguments removes every
    // connection from this object's signals, so views hear nothing more from it.
    disconnect();
}

void LibraryController::loadMore()
{
    if (m_busy || !m_state.hasMore) {
        return;
    }
    _load(false);
}

void LibraryController::refresh()
{
    // Loaded items are clamped to between one page and 4,800. For example, 30 loaded items give
    // 120, 500 give 500, and 6,000 give 4,800, so the list shrinks to 4,800. The read replaces the
    // items from offset 0 instead of appending.
    const int loaded = int(std::min<qsizetype>(m_state.items.size(), refreshLimit));
    read(std::clamp(loaded, pageSize, refreshLimit), 0, false);
}

void LibraryController::_load(bool reset)
{
    // A reset reads the first page and replaces the items; otherwise it appends the next page at
    // the current size, so 240 loaded items read 120 more at offset 240.
    read(pageSize, reset ? 0 : int(m_state.items.size()), !reset);
}

void LibraryController::read(int limit, int offset, bool append)
{
    setBusy(true);
    QElapsedTimer clock;
    clock.start();
    const LibraryFilter filter = m_key.filter();
    const Result<qint64> total = m_repository.count(filter);
    const qint64 countMs = clock.elapsed();
    // The page is only read after the count succeeds; a failed count is carried forward as the
    // page's error.
    Result<QList<Screenshot>> page = total.ok() ? m_repository.page(limit, offset, filter)
                                                : Result<QList<Screenshot>>(total.error());
    qCDebug(lcLibraryTiming) << "read" << limit << "at" << offset << ": count" << countMs
                             << "ms, page" << clock.elapsed() - countMs << "ms";
    if (!page.ok()) {
        // The state stays; the next loadMore or revision tries again.
        qCWarning(lcLorimek) << "library read failed:" << page.error();
        setBusy(false);
        return;
    }
    LibraryState next;
    next.items = append ? m_state.items + std::move(page).value() : std::move(page).value();
    next.total = *total;
    next.loading = false;
    // hasMore is measured against the count taken in the same read.
    next.hasMore = next.items.size() < *total;
    m_state = std::move(next);
    // Busy is cleared before stateChanged, so a listener reacting to the new state may call
    // loadMore at once.
    setBusy(false);
    clock.restart();
    emit stateChanged();
    qCDebug(lcLibraryTiming) << "published" << m_state.items.size() << "items in" << clock.elapsed()
                             << "ms";
}

void LibraryController::setBusy(bool busy)
{
    // busyChanged fires only on an actual change.
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    emit busyChanged(m_busy);
}

LibraryControllers::LibraryControllers(ScreenshotRepository& repository, RevisionCounter& revision,
                                       QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_revision(revision)
{
}

std::shared_ptr<LibraryController> LibraryControllers::watch(const LibraryKey& key)
{
    if (auto live = find(key)) {
        return live;
    }
    // The handle may outlive the registry; the QPointer lets the deleter skip the release in that
    // case.
    QPointer<LibraryControllers> registry(this);
    std::shared_ptr<LibraryController> controller(
        new LibraryController(m_repository, key, m_revision), [registry](LibraryController* c) {
            if (registry) {
                registry->release(c);
            }
            // A view may let go from inside one of the controller's own signals.
            c->detach();
            // The controller is deleted later instead of immediately, because the last handle may
            // go while one of its own signals is still running.
            c->deleteLater();
        });
    // insert replaces an expired entry left under the same key.
    m_live.insert(key, controller);
    return controller;
}

std::shared_ptr<LibraryController> LibraryControllers::find(const LibraryKey& key) const
{
    // A key with no entry yields an empty weak_ptr, so this returns null.
    return m_live.value(key).lock();
}

void LibraryControllers::release(LibraryController* controller)
{
    const auto it = m_live.constFind(controller->key());
    // Only the expired entry of this controller; a newer one of the same key stays.
    if (it != m_live.cend() && it->expired()) {
        m_live.erase(it);
    }
}

void SelectedCategoryState::set(std::optional<QString> category)
{
    // Setting the same category again emits nothing.
    if (category == m_category) {
        return;
    }
    m_category = std::move(category);
    emit changed();
}
