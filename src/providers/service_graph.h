#pragma once

#include "core/config/app_secrets.h"
#include "core/utils/event_loop_slice.h"
#include "core/utils/result.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class AccountState;
class AppDatabase;
class BackendClient;
class CategoriesState;
class ChangeFeed;
class CloudSyncService;
class CollectionByIdState;
class CollectionRepository;
class CollectionsState;
class CredentialStore;
class EmbeddingService;
class EnrichmentService;
class IndexingPipeline;
class IndexingStatusState;
class LibraryControllers;
class LibraryCountsState;
class OcrService;
class QSettings;
class RevisionCounter;
class ScreenshotRepository;
class ScreenshotWatcher;
class SearchController;
class SearchInteractionTracker;
class SearchPersonalizationRepository;
class SearchService;
class SelectedCategoryState;
class SelectedScreenshotState;
class SettingsController;
class SettingsRepository;
class UpdateBannerState;
class UpdateInfoState;
class VectorIndex;
class AppSettings;

// The composition root: every long-lived service of the application, created on first use from
// the root values that start-up supplies, and kept for the life of the process.
class ServiceGraph : public QObject {
    Q_OBJECT
public:
    enum class OcrMode { Platform, None };

    struct Roots {
        AppDatabase* database = nullptr;
        QSettings* preferences = nullptr;
        QString supportDirectory;
        CredentialStore* credentials = nullptr;
        BackendClient* backendClient = nullptr; // none without a configured backend
        AppSecrets secrets;
        OcrMode ocrMode = OcrMode::Platform;
        std::function<QDateTime()> clock; // the current time; empty: the system clock
    };

    explicit ServiceGraph(Roots roots, QObject* parent = nullptr);
    ~ServiceGraph() override;

    // Root entries; reading one that start-up did not supply is a programming error.
    AppDatabase& databaseProvider() const;
    QSettings& sharedPreferencesProvider() const;
    const QString& supportDirectoryProvider() const;
    CredentialStore& credentialStore() const;
    BackendClient* backendClient() const { return m_roots.backendClient; }
    const AppSecrets& secrets() const { return m_roots.secrets; }
    QDateTime now() const;

    SettingsRepository& settingsRepositoryProvider();
    SettingsController& settingsProvider();
    ScreenshotRepository& screenshotRepositoryProvider();
    CollectionRepository& collectionRepositoryProvider();
    OcrService& ocrServiceProvider();
    EmbeddingService& embeddingServiceProvider();
    VectorIndex& vectorIndexProvider();
    CloudSyncService& cloudSyncServiceProvider();
    // The cloud's enrichment function when a backend is configured, else the local rules; the
    // pipeline gets it when it is created.
    std::shared_ptr<EnrichmentService> enrichmentServiceProvider();
    IndexingPipeline& indexingPipelineProvider();
    ScreenshotWatcher& screenshotWatcherProvider();
    IndexingStatusState& indexingStatusProvider();
    CategoriesState& categoriesProvider();
    LibraryCountsState& libraryCountsProvider();
    CollectionsState& collectionsProvider();
    // One entry per id, shared by whoever watches it and dropped when the last one lets go.
    std::shared_ptr<CollectionByIdState> collectionByIdProvider(qint64 id);
    RevisionCounter& libraryRevisionProvider();
    RevisionCounter& collectionsRevisionProvider();
    // Creating it sets up the change feed.
    ChangeFeed& changeFeedProvider();
    // Runs the bootstrap the first time; later calls give the outcome of that one run.
    QCoro::Task<Status> appBootstrapProvider();

    SearchPersonalizationRepository& searchPersonalizationRepositoryProvider();
    SearchService& searchServiceProvider();
    // Holds the search text (searchTextProvider) and the results (searchResultsProvider).
    SearchController& searchControllerProvider();
    SelectedScreenshotState& selectedScreenshotProvider();
    // One paged loader per library key while a view watches it; the dashboard's category.
    LibraryControllers& libraryControllerProvider();
    SelectedCategoryState& selectedCategoryProvider();
    SearchInteractionTracker& searchInteractionTrackerProvider();

    // authStateProvider, currentUserProvider, isSignedInProvider and profileProvider.
    AccountState& accountStateProvider();
    UpdateInfoState& updateInfoProvider();
    UpdateBannerState& updateBannerDismissedProvider();

    // Fills in missing image dimensions in batches of 60 with a 40 ms pause between them; a
    // batch returns to the event loop whenever it has read headers for a slice's time.
    static QCoro::Task<void> _backfillDimensions(ScreenshotRepository& repository);

    // The longest a bulk step of the bootstrap holds the event loop before it lets the window
    // paint and take input (at least one read of rows runs per slice). Half the usual slice: the
    // bootstrap runs while the first page is still being built and drawn, and a slice shares its
    // turn of the event loop with a frame and a step of that building.
    static constexpr int sliceMilliseconds = EventLoopSlice::defaultMilliseconds / 2;
    void setSliceMilliseconds(int ms) { m_sliceMilliseconds = ms; }

signals:
    void bootstrapFinished();

private:
    QCoro::Task<Status> runBootstrap();
    // Loads the vector index in slices; false when the graph went away meanwhile.
    QCoro::Task<Status> loadVectorIndex();
    void applyRuntimeSettings();
    void onSettingsChanged(const AppSettings& previous, const AppSettings& current);
    void startRescan(const QStringList& folders, const QStringList& excludePatterns);

    Roots m_roots;
    std::unique_ptr<SettingsRepository> m_settingsRepository;
    std::unique_ptr<SettingsController> m_settingsController;
    std::unique_ptr<ScreenshotRepository> m_screenshotRepository;
    std::unique_ptr<CollectionRepository> m_collectionRepository;
    std::unique_ptr<OcrService> m_ocrService;
    std::unique_ptr<EmbeddingService> m_embeddingService;
    std::unique_ptr<VectorIndex> m_vectorIndex;
    std::unique_ptr<CloudSyncService> m_cloudSyncService;
    std::shared_ptr<EnrichmentService> m_enrichmentService;
    std::unique_ptr<IndexingPipeline> m_indexingPipeline;
    std::unique_ptr<ScreenshotWatcher> m_screenshotWatcher;
    std::unique_ptr<IndexingStatusState> m_indexingStatus;
    std::unique_ptr<RevisionCounter> m_libraryRevision;
    std::unique_ptr<RevisionCounter> m_collectionsRevision;
    std::unique_ptr<CategoriesState> m_categories;
    std::unique_ptr<LibraryCountsState> m_libraryCounts;
    std::unique_ptr<CollectionsState> m_collections;
    std::map<qint64, std::weak_ptr<CollectionByIdState>> m_collectionsById;
    std::unique_ptr<ChangeFeed> m_changeFeed;
    std::unique_ptr<SearchPersonalizationRepository> m_personalization;
    std::unique_ptr<SearchService> m_searchService;
    std::unique_ptr<SearchController> m_searchController;
    std::unique_ptr<SelectedScreenshotState> m_selectedScreenshot;
    std::unique_ptr<LibraryControllers> m_libraryControllers;
    std::unique_ptr<SelectedCategoryState> m_selectedCategory;
    std::unique_ptr<SearchInteractionTracker> m_interactionTracker;
    std::unique_ptr<AccountState> m_accountState;
    std::unique_ptr<UpdateInfoState> m_updateInfo;
    std::unique_ptr<UpdateBannerState> m_updateBanner;

    int m_sliceMilliseconds = sliceMilliseconds;
    enum class BootstrapState { NotStarted, Running, Finished };
    BootstrapState m_bootstrapState = BootstrapState::NotStarted;
    std::optional<Status> m_bootstrapOutcome;
    QMetaObject::Connection m_discoveredSubscription;
    QMetaObject::Connection m_removedSubscription;
    QMetaObject::Connection m_settingsSubscription;
};
