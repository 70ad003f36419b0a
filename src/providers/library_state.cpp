#include "providers/library_state.h"

#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"

template <typename T> void ComputedValue<T>::assign(const std::function<T()>& compute)
{
    try {
        m_value = compute();
        m_error.clear();
    } catch (const std::exception& error) {
        m_error = QString::fromUtf8(error.what());
    }
}

LibraryCountsState::LibraryCountsState(const ScreenshotRepository& repository,
                                       RevisionCounter& revision, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
{
    connect(&revision, &RevisionCounter::valueChanged, this, &LibraryCountsState::recompute);
    recompute();
}

void LibraryCountsState::recompute()
{
    assign([this] {
        LibraryFilter favorites;
        favorites.favoritesOnly = true;
        return LibraryCounts{m_repository.count(favorites), m_repository.count()};
    });
    emit changed();
}

CategoriesState::CategoriesState(const ScreenshotRepository& repository, RevisionCounter& revision,
                                 QObject* parent)
    : QObject(parent)
    , m_repository(repository)
{
    connect(&revision, &RevisionCounter::valueChanged, this, &CategoriesState::recompute);
    recompute();
}

void CategoriesState::recompute()
{
    assign([this] { return m_repository.categories(); });
    emit changed();
}

CollectionsState::CollectionsState(const CollectionRepository& repository,
                                   RevisionCounter& revision, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
{
    connect(&revision, &RevisionCounter::valueChanged, this, &CollectionsState::recompute);
    recompute();
}

void CollectionsState::recompute()
{
    assign([this] { return m_repository.all(); });
    emit changed();
}

ChangeFeed::ChangeFeed(ScreenshotRepository& screenshots, CollectionRepository& collections,
                       RevisionCounter& libraryRevision, RevisionCounter& collectionsRevision,
                       QObject* parent)
    : QObject(parent)
    , m_libraryRevision(libraryRevision)
    , m_collectionsRevision(collectionsRevision)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(debounceMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_libraryRevision.increment(); });
    // start() on a running timer restarts it: the counter moves 250 ms after the last change.
    m_screenshotSubscription =
        connect(&screenshots, &ChangeNotifier::changed, this, [this] { m_timer.start(); });
    m_collectionSubscription = connect(&collections, &ChangeNotifier::changed, this, [this] {
        m_collectionsRevision.increment();
        m_libraryRevision.increment();
    });
}

ChangeFeed::~ChangeFeed()
{
    m_timer.stop();
    disconnect(m_screenshotSubscription);
    disconnect(m_collectionSubscription);
}
