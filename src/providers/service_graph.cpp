/*
 * Builds and owns the application's long-lived services. Each provider creates its object on first
 * call through entry, and gets its dependencies by calling other providers, so creation follows
 * dependence rather than call order. Root values come from start-up; a missing one throws
 * std::logic_error, which runBootstrap turns into an Internal error. appBootstrapProvider runs
 * start-up once: it loads the vector index in event-loop slices, starts the dimension backfill,
 * applies settings, wires the watcher to the indexing pipeline and starts a rescan. Later settings
 * changes arrive through onSettingsChanged, and the destructor disconnects and disposes services
 * in reverse order of dependence.
 */
#include "providers/service_graph.h"

#include "core/utils/event_loop_monitor.h"
#include "core/utils/event_loop_slice.h"
#include "core/utils/image_dimensions.h"
#include "core/utils/log.h"
#include "data/models/app_settings.h"
#include "data/repositories/collection_repository.h"
#include "data/repositories/screenshot_repository.h"
#include "data/repositories/search_personalization_repository.h"
#include "data/repositories/settings_repository.h"
#include "providers/collections_state.h"
#include "providers/library_controller.h"
#include "providers/library_state.h"
#include "providers/search_controller.h"
#include "providers/search_interaction_tracker.h"
#include "providers/settings_controller.h"
#include "services/ai/edge_function_enrichment_service.h"
#include "services/ai/heuristic_enrichment_service.h"
#include "services/cloud/account_state.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/indexing/indexing_pipeline.h"
#include "services/ocr/null_ocr_service.h"
#include "services/ocr/ocr_service.h"
#include "services/search/local_hashing_embedding_service.h"
#include "services/search/search_service.h"
#include "services/search/vector_index.h"
#include "services/update/update_state.h"
#include "services/watcher/screenshot_watcher.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>

#include <stdexcept>

namespace {
// A null root becomes std::logic_error. runBootstrap catches that type; any other caller gets the
// exception.
template <typename T> T& requireRoot(T* value)
{
    if (!value) {
        throw std::logic_error("overridden in main");
    }
    return *value;
}

// Creates the entry on first use and keeps it.
template <typename T, typename Make> T& entry(std::unique_ptr<T>& slot, Make make)
{
    // If make throws, the slot stays empty and the next call tries again. The make lambdas call
    // other providers, so dependencies are created depth first before their users.
    if (!slot) {
        slot = make();
    }
    return *slot;
}
// Rows per read of the vector load: a read is the smallest step, and one of 256 rows stays well
// inside a slice even on a busy machine.
constexpr int rowsPerRead = 256;

} // namespace

ServiceGraph::ServiceGraph(Roots roots, QObject* parent)
    : QObject(parent)
    , m_roots(std::move(roots))
{
}

ServiceGraph::~ServiceGraph()
{
    // Release actions, in reverse order of dependence.
    disconnect(m_discoveredSubscription);
    // Cutting the subscriptions first stops the watcher and the settings controller from calling
    // into the pipeline or this graph while those are disposed.
    disconnect(m_removedSubscription);
    disconnect(m_settingsSubscription);
    // The change feed is dropped before the repositories and revision counters it was built from
    // are disposed.
    m_changeFeed.reset();
    if (m_searchController) {
        m_searchController->dispose();
    }
    if (m_indexingStatus && m_indexingPipeline) {
        // The status connection is cut before the pipeline is disposed, so nothing the pipeline
        // emits while disposing reaches the status state.
        disconnect(m_indexingPipeline.get(), nullptr, m_indexingStatus.get(), nullptr);
    }
    if (m_screenshotWatcher) {
        m_screenshotWatcher->dispose();
    }
    if (m_indexingPipeline) {
        m_indexingPipeline->dispose();
    }
    // The repositories are disposed last, after the controller, watcher and pipeline that read
    // from them.
    if (m_collectionRepository) {
        m_collectionRepository->dispose();
    }
    if (m_screenshotRepository) {
        m_screenshotRepository->dispose();
    }
}

AppDatabase& ServiceGraph::databaseProvider() const
{
    return requireRoot(m_roots.database);
}

QSettings& ServiceGraph::sharedPreferencesProvider() const
{
    return requireRoot(m_roots.preferences);
}

const QString& ServiceGraph::supportDirectoryProvider() const
{
    // The support directory is a value, not a pointer, so emptiness stands for "not supplied",
    // with the same exception as requireRoot.
    if (m_roots.supportDirectory.isEmpty()) {
        throw std::logic_error("overridden in main");
    }
    return m_roots.supportDirectory;
}

CredentialStore& ServiceGraph::credentialStore() const
{
    return requireRoot(m_roots.credentials);
}

QDateTime ServiceGraph::now() const
{
    // The search service reads time through now(), so a supplied clock also governs search.
    return m_roots.clock ? m_roots.clock() : QDateTime::currentDateTime();
}

SettingsRepository& ServiceGraph::settingsRepositoryProvider()
{
    return entry(m_settingsRepository, [this] {
        return std::make_unique<SettingsRepository>(sharedPreferencesProvider(), credentialStore());
    });
}

SettingsController& ServiceGraph::settingsProvider()
{
    return entry(m_settingsController, [this] {
        return std::make_unique<SettingsController>(settingsRepositoryProvider());
    });
}

ScreenshotRepository& ServiceGraph::screenshotRepositoryProvider()
{
    return entry(m_screenshotRepository,
                 [this] { return std::make_unique<ScreenshotRepository>(databaseProvider()); });
}

CollectionRepository& ServiceGraph::collectionRepositoryProvider()
{
    return entry(m_collectionRepository,
                 [this] { return std::make_unique<CollectionRepository>(databaseProvider()); });
}

OcrService& ServiceGraph::ocrServiceProvider()
{
    return entry(m_ocrService, [this]() -> std::unique_ptr<OcrService> {
        // OcrMode::None gives the null service. Otherwise the platform service needs the support
        // directory, which throws if it was not supplied.
        if (m_roots.ocrMode == OcrMode::None) {
            return std::make_unique<NullOcrService>();
        }
        return createPlatformOcrService(supportDirectoryProvider());
    });
}

EmbeddingService& ServiceGraph::embeddingServiceProvider()
{
    return entry(m_embeddingService, []() -> std::unique_ptr<EmbeddingService> {
        return std::make_unique<LocalHashingEmbeddingService>();
    });
}

VectorIndex& ServiceGraph::vectorIndexProvider()
{
    // Creates the embedding service first, so it exists whenever the index does.
    embeddingServiceProvider();
    return entry(m_vectorIndex, [] { return std::make_unique<VectorIndex>(); });
}

CloudSyncService& ServiceGraph::cloudSyncServiceProvider()
{
    // backendClient is passed as is, which may be null when no backend is configured.
    return entry(m_cloudSyncService,
                 [this] { return std::make_unique<CloudSyncService>(m_roots.backendClient); });
}

std::shared_ptr<EnrichmentService> ServiceGraph::enrichmentServiceProvider()
{
    // Kept as a shared pointer and built once, so the pipeline and any later caller hold the same
    // instance.
    if (!m_enrichmentService) {
        // With a backend the cloud's function enriches; it falls back to the local rules by
        // itself while nobody is signed in or the cloud gives no usable answer.
        if (m_roots.secrets.hasSupabase()) {
            m_enrichmentService =
                std::make_shared<EdgeFunctionEnrichmentService>(m_roots.backendClient);
        } else {
            m_enrichmentService = std::make_shared<HeuristicEnrichmentService>();
        }
    }
    return m_enrichmentService;
}

IndexingPipeline& ServiceGraph::indexingPipelineProvider()
{
    return entry(m_indexingPipeline, [this] {
        // Building the pipeline also creates the screenshot repository and the OCR, embedding,
        // vector index and cloud services, if they do not exist yet.
        auto pipeline = std::make_unique<IndexingPipeline>(
            screenshotRepositoryProvider(), ocrServiceProvider(), embeddingServiceProvider(),
            vectorIndexProvider(), cloudSyncServiceProvider());
        // Set at creation, so every front end (window, command line, drop) enriches alike.
        pipeline->setEnrichmentService(enrichmentServiceProvider());
        return pipeline;
    });
}

ScreenshotWatcher& ServiceGraph::screenshotWatcherProvider()
{
    return entry(m_screenshotWatcher, [] { return std::make_unique<ScreenshotWatcher>(); });
}

IndexingStatusState& ServiceGraph::indexingStatusProvider()
{
    return entry(m_indexingStatus, [this] {
        auto state = std::make_unique<IndexingStatusState>();
        // This connection is cut explicitly in the destructor, before the pipeline is disposed.
        connect(&indexingPipelineProvider(), &IndexingPipeline::status, state.get(),
                &IndexingStatusState::set);
        return state;
    });
}

RevisionCounter& ServiceGraph::libraryRevisionProvider()
{
    return entry(m_libraryRevision, [] { return std::make_unique<RevisionCounter>(); });
}

RevisionCounter& ServiceGraph::collectionsRevisionProvider()
{
    return entry(m_collectionsRevision, [] { return std::make_unique<RevisionCounter>(); });
}

CategoriesState& ServiceGraph::categoriesProvider()
{
    return entry(m_categories, [this] {
        return std::make_unique<CategoriesState>(screenshotRepositoryProvider(),
                                                 libraryRevisionProvider());
    });
}

LibraryCountsState& ServiceGraph::libraryCountsProvider()
{
    return entry(m_libraryCounts, [this] {
        return std::make_unique<LibraryCountsState>(screenshotRepositoryProvider(),
                                                    libraryRevisionProvider());
    });
}

CollectionsState& ServiceGraph::collectionsProvider()
{
    return entry(m_collections, [this] {
        return std::make_unique<CollectionsState>(collectionRepositoryProvider(),
                                                  collectionsRevisionProvider());
    });
}

std::shared_ptr<CollectionByIdState> ServiceGraph::collectionByIdProvider(qint64 id)
{
    // operator[] inserts an empty weak pointer for an unknown id; locking it gives null, so the
    // code falls through and creates one.
    if (auto shared = m_collectionsById[id].lock()) {
        return shared;
    }
    // Prunes every expired entry, including the empty one just inserted. Example: ids 3 and 5 are
    // cached and 5's last holder has let go; asking for 7 drops 5 and 7, then stores a fresh 7.
    std::erase_if(m_collectionsById, [](const auto& item) { return item.second.expired(); });
    auto created = std::make_shared<CollectionByIdState>(collectionRepositoryProvider(), id,
                                                         collectionsRevisionProvider());
    // Only a weak pointer is kept, so the callers alone decide how long the state lives.
    m_collectionsById[id] = created;
    return created;
}

ChangeFeed& ServiceGraph::changeFeedProvider()
{
    return entry(m_changeFeed, [this] {
        return std::make_unique<ChangeFeed>(
            screenshotRepositoryProvider(), collectionRepositoryProvider(),
            libraryRevisionProvider(), collectionsRevisionProvider());
    });
}

SearchPersonalizationRepository& ServiceGraph::searchPersonalizationRepositoryProvider()
{
    return entry(m_personalization, [this] {
        return std::make_unique<SearchPersonalizationRepository>(databaseProvider());
    });
}

SearchService& ServiceGraph::searchServiceProvider()
{
    return entry(m_searchService, [this] {
        return std::make_unique<SearchService>(
            screenshotRepositoryProvider(), embeddingServiceProvider(), vectorIndexProvider(),
            &searchPersonalizationRepositoryProvider(), [this] { return now(); });
    });
}

SearchController& ServiceGraph::searchControllerProvider()
{
    return entry(m_searchController, [this] {
        auto controller = std::make_unique<SearchController>(searchServiceProvider());
        // Each library revision change reaches the controller; loadVectorIndex bumps this revision
        // after a sliced load.
        connect(&libraryRevisionProvider(), &RevisionCounter::valueChanged, controller.get(),
                &SearchController::onLibraryRevisionChanged);
        return controller;
    });
}

SelectedScreenshotState& ServiceGraph::selectedScreenshotProvider()
{
    return entry(m_selectedScreenshot, [] { return std::make_unique<SelectedScreenshotState>(); });
}

LibraryControllers& ServiceGraph::libraryControllerProvider()
{
    return entry(m_libraryControllers, [this] {
        return std::make_unique<LibraryControllers>(screenshotRepositoryProvider(),
                                                    libraryRevisionProvider());
    });
}

SelectedCategoryState& ServiceGraph::selectedCategoryProvider()
{
    return entry(m_selectedCategory, [] { return std::make_unique<SelectedCategoryState>(); });
}

SearchInteractionTracker& ServiceGraph::searchInteractionTrackerProvider()
{
    return entry(m_interactionTracker, [this] {
        auto tracker =
            std::make_unique<SearchInteractionTracker>(searchPersonalizationRepositoryProvider());
        // Creating the tracker also creates the search controller and the selected-screenshot
        // state, which feed it.
        SearchController* controller = &searchControllerProvider();
        SearchInteractionTracker* raw = tracker.get();
        connect(&selectedScreenshotProvider(), &SelectedScreenshotState::changed, raw,
                [raw, controller](const std::optional<Screenshot>& screenshot) {
                    raw->onSelectedScreenshotChanged(screenshot, controller->searchText());
                });
        return tracker;
    });
}

AccountState& ServiceGraph::accountStateProvider()
{
    return entry(m_accountState,
                 [this] { return std::make_unique<AccountState>(cloudSyncServiceProvider()); });
}

UpdateInfoState& ServiceGraph::updateInfoProvider()
{
    return entry(m_updateInfo, [] { return std::make_unique<UpdateInfoState>(); });
}

UpdateBannerState& ServiceGraph::updateBannerDismissedProvider()
{
    return entry(m_updateBanner, [] { return std::make_unique<UpdateBannerState>(); });
}

QCoro::Task<Status> ServiceGraph::appBootstrapProvider()
{
    // The graph may be torn down while the bootstrap waits between slices: nothing of it is
    // touched after that.
    const QPointer<ServiceGraph> self(this);
    // Only the first caller runs the bootstrap. A caller arriving while it runs waits for
    // bootstrapFinished, and a caller after it finishes gets the stored outcome straight away.
    if (m_bootstrapState == BootstrapState::NotStarted) {
        m_bootstrapState = BootstrapState::Running;
        const Status outcome = co_await runBootstrap();
        // The graph is gone, so the outcome goes to this caller only, without touching any member.
        if (!self) {
            co_return outcome;
        }
        m_bootstrapOutcome = outcome;
        m_bootstrapState = BootstrapState::Finished;
        emit bootstrapFinished();
    } else if (m_bootstrapState == BootstrapState::Running) {
        co_await qCoro(this, &ServiceGraph::bootstrapFinished);
        if (!self) {
            co_return Error{ErrorKind::Cancelled,
                            QStringLiteral("The service graph was torn down")};
        }
    }
    // This is reached after Finished, or after waiting on a running bootstrap; either way the
    // first run has stored the outcome.
    co_return *m_bootstrapOutcome;
}

QCoro::Task<Status> ServiceGraph::loadVectorIndex()
{
    const QPointer<ServiceGraph> self(this);
    // The loader reads rows from the screenshot repository into the vector index, a read at a
    // time.
    VectorIndex::Loader loader(vectorIndexProvider(), screenshotRepositoryProvider());
    EventLoopSlice slice(m_sliceMilliseconds);
    bool sliced = false;
    while (true) {
        EventLoopMonitor::note("vector index load");
        bool more = true;
        // The do-while makes at least one read of 256 rows per slice, even when the slice is
        // already due. Example: if the slice falls due after 3 reads, 768 rows load, then the loop
        // yields.
        do {
            more = loader.loadSlice(rowsPerRead);
        } while (more && !slice.due());
        // A false from loadSlice ends loading, whether it completed or failed; the status check
        // after the loop tells the two apart.
        if (!more) {
            break;
        }
        sliced = true;
        // The event loop runs here, so searches and painting happen while the index is only partly
        // filled.
        co_await slice.next();
        if (!self) {
            co_return Error{ErrorKind::Cancelled,
                            QStringLiteral("The service graph was torn down")};
        }
    }
    if (!loader.status().ok()) {
        co_return loader.status();
    }
    // Searches that ran meanwhile saw part of the vectors; the revision runs them again.
    if (sliced) {
        // Only a load that yielded at least once can have served partial results, so an unsliced
        // load skips the extra search run.
        libraryRevisionProvider().increment();
    }
    co_return Done{};
}

QCoro::Task<Status> ServiceGraph::runBootstrap()
{
    try {
        // Every provider the bootstrap uses is created before the first suspension, so a missing
        // root throws inside this try.
        SettingsController& settings = settingsProvider();
        IndexingPipeline& pipeline = indexingPipelineProvider();
        ScreenshotWatcher& watcher = screenshotWatcherProvider();
        vectorIndexProvider();
        ScreenshotRepository& repository = screenshotRepositoryProvider();
        CloudSyncService& cloud = cloudSyncServiceProvider();

        // The window paints and takes typing while the vectors load; searches see the vectors
        // loaded so far.
        const Status loaded = co_await loadVectorIndex();
        if (!loaded.ok()) {
            co_return loaded;
        }
        // The bootstrap starts the backfill once the vectors have loaded and does not await it.
        _backfillDimensions(repository);
        applyRuntimeSettings();
        cloud.applySettings(settings.settings());

        // The watcher is connected to the pipeline before it starts, so files it reports on
        // starting are enqueued.
        m_discoveredSubscription = connect(&watcher, &ScreenshotWatcher::discovered, &pipeline,
                                           &IndexingPipeline::enqueue);
        m_removedSubscription = connect(&watcher, &ScreenshotWatcher::removed, &pipeline,
                                        &IndexingPipeline::handleRemoved);
        const AppSettings& current = settings.settings();
        watcher.start(current.watchedFolders(), current.excludePatterns());
        // Subscribing after the first start means later changes restart the watcher through
        // onSettingsChanged rather than here.
        m_settingsSubscription = connect(&settings, &SettingsController::settingsChanged, this,
                                         &ServiceGraph::onSettingsChanged);
        startRescan(current.watchedFolders(), current.excludePatterns());
    } catch (const std::logic_error& error) {
        // A root entry start-up did not supply ("overridden in main").
        co_return Error{ErrorKind::Internal, QString::fromUtf8(error.what())};
    }
    co_return Done{};
}

void ServiceGraph::applyRuntimeSettings()
{
    // The paused flag is read from the current settings each time, so the pipeline follows every
    // change.
    indexingPipelineProvider().setPaused(settingsProvider().settings().indexingPaused());
}

void ServiceGraph::onSettingsChanged(const AppSettings& previous, const AppSettings& current)
{
    applyRuntimeSettings();
    cloudSyncServiceProvider().applySettings(current);
    // Example: toggling only the indexing pause reapplies runtime and cloud settings, but the
    // folders and patterns are equal, so the watcher is not restarted and no rescan runs.
    if (previous.watchedFolders() == current.watchedFolders() &&
        previous.excludePatterns() == current.excludePatterns()) {
        return;
    }
    screenshotWatcherProvider().start(current.watchedFolders(), current.excludePatterns());
    startRescan(current.watchedFolders(), current.excludePatterns());
}

void ServiceGraph::startRescan(const QStringList& folders, const QStringList& excludePatterns)
{
    // Nobody waits for a rescan: its failure goes to the log and the application carries on.
    // The graph may be torn down meanwhile, so the pipeline is held by a guard.
    const QPointer<IndexingPipeline> guarded(&indexingPipelineProvider());
    // A captureless lambda with by-value parameters: a coroutine copies its parameters into its
    // frame, while captures would live in the lambda object that dies when this statement ends.
    [](QPointer<IndexingPipeline> pipeline, QStringList folders,
       QStringList patterns) -> QCoro::Task<void> {
        if (!pipeline) {
            co_return;
        }
        // A failed Status and a thrown exception are both logged, so neither escapes this task,
        // which no caller awaits.
        try {
            const Status outcome = co_await pipeline->rescan(folders, patterns);
            if (!outcome.ok()) {
                qCWarning(lcLorimek).noquote() << "Rescan failed:" << outcome.error();
            }
        } catch (const std::exception& error) {
            qCWarning(lcLorimek).noquote() << "Rescan failed:" << error.what();
        }
    }(guarded, folders, excludePatterns);
}

QCoro::Task<void> ServiceGraph::_backfillDimensions(ScreenshotRepository& repository)
{
    // Nobody waits for the backfill: it ends quietly when the store goes away during a pause.
    const QPointer<ScreenshotRepository> store(&repository);
    // The function is static, so it uses the class-wide slice length, not the one set by
    // setSliceMilliseconds.
    EventLoopSlice slice(sliceMilliseconds);
    while (true) {
        EventLoopMonitor::note("dimension backfill");
        // Each pass queries again. Rows written in the last pass, placeholders included, no longer
        // count as missing, so the loop ends once the query comes back empty.
        const Result<QList<ScreenshotPath>> missing = store->rowsMissingDimensions();
        if (!missing.ok()) {
            qCWarning(lcLorimek) << "Dimension backfill stopped:" << missing.error();
            co_return;
        }
        const QList<ScreenshotPath>& rows = missing.value();
        if (rows.isEmpty()) {
            co_return;
        }
        QList<DimensionsUpdate> updates;
        updates.reserve(rows.size());
        for (const ScreenshotPath& row : rows) {
            const std::optional<QSize> size = co_await ImageDimensions::read(row.path);
            // An unreadable header becomes a 4 by 3 placeholder, so no row is read twice.
            updates.append({row.id, size ? size->width() : 4, size ? size->height() : 3});
            // Yielding inside a batch lets the store go away; the check after the loop catches
            // that before writing.
            if (slice.due()) {
                co_await slice.next();
            }
        }
        if (!store) {
            co_return;
        }
        if (const Status stored = store->setDimensionsBatch(updates); !stored.ok()) {
            qCWarning(lcLorimek) << "Dimension backfill stopped:" << stored.error();
            co_return;
        }
        // The pause between batches gives the event loop room beyond the slice yields. The store
        // is checked again after it, before the next query.
        co_await QCoro::sleepFor(std::chrono::milliseconds(40));
        if (!store) {
            co_return;
        }
    }
}
