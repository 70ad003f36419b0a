/*
 * Holds the store-derived entries that recompute on a revision tick, and the feed that advances
 * those revisions. Each entry's constructor wires a repository query into ComputedEntry, which
 * runs it once at construction and again on every tick. ChangeFeed turns screenshot changes into
 * one delayed library tick, and collection changes into immediate ticks of both counters.
 */
#include "providers/library_state.h"

#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"

LibraryCountsState::LibraryCountsState(const ScreenshotRepository& repository,
                                       RevisionCounter& revision)
    : ComputedEntry(
          [&repository]() -> Result<LibraryCounts> {
              LibraryFilter favorites;
              favorites.favoritesOnly = true;
              // Favourites are counted before the total; the first failure is returned, and the
              // entry keeps its previous value as ComputedEntry does.
              const Result<qint64> favoriteCount = repository.count(favorites);
              if (!favoriteCount.ok()) {
                  return favoriteCount.error();
              }
              const Result<qint64> total = repository.count();
              if (!total.ok()) {
                  return total.error();
              }
              return LibraryCounts{*favoriteCount, *total};
          },
          revision)
{
}

CategoriesState::CategoriesState(const ScreenshotRepository& repository, RevisionCounter& revision)
    : ComputedEntry([&repository] { return repository.categories(); }, revision)
{
}

CollectionsState::CollectionsState(const CollectionRepository& repository,
                                   RevisionCounter& revision)
    : ComputedEntry([&repository] { return repository.all(); }, revision)
{
}

ChangeFeed::ChangeFeed(ScreenshotRepository& screenshots, CollectionRepository& collections,
                       RevisionCounter& libraryRevision, RevisionCounter& collectionsRevision,
                       QObject* parent)
    : QObject(parent)
    , m_libraryRevision(libraryRevision)
    , m_collectionsRevision(collectionsRevision)
{
    // A single-shot timer fires once per burst instead of repeating.
    m_timer.setSingleShot(true);
    m_timer.setInterval(debounceMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_libraryRevision.increment(); });
    // start() on a running timer restarts it: the counter moves 250 ms after the last change.
    m_screenshotSubscription =
        connect(&screenshots, &ChangeNotifier::changed, this, [this] { m_timer.start(); });
    // A collection change skips the debounce: the collections revision moves first, then the
    // library revision, both synchronously.
    m_collectionSubscription = connect(&collections, &ChangeNotifier::changed, this, [this] {
        m_collectionsRevision.increment();
        m_libraryRevision.increment();
    });
}

ChangeFeed::~ChangeFeed()
{
    // Stopping the timer and cutting both subscriptions ensures nothing moves the counters once
    // destruction has begun.
    m_timer.stop();
    disconnect(m_screenshotSubscription);
    disconnect(m_collectionSubscription);
}
