/*
 * Ties the interface's view models to the service graph once, in the constructor, and leaves the
 * connections to carry every later change. Each bind step first copies the graph's current value
 * into its model, then connects the graph's change signal to the same apply lambda, so a model
 * never waits for a first change to show something. The search text, update-banner dismissal and
 * dashboard category flow both ways. Many lambdas hold references to graph objects and models, so
 * those must outlive the connections that use them. The startup work is deferred to the shell's
 * first appearance.
 */
#include "app/graph_binding.h"

#include "app/drop_importer.h"
#include "app/indexing_footer.h"
#include "app/library_view_model.h"
#include "app/router.h"
#include "app/search_bar_model.h"
#include "app/shell_model.h"
#include "app/ui_models.h"
#include "app/update_banner_model.h"
#include "app/viewer_state.h"
#include "data/repositories/screenshot_repository.h"
#include "features/collections/collections_model.h"
#include "features/profile/account_model.h"
#include "features/settings/settings_model.h"
#include "providers/library_controller.h"
#include "providers/library_state.h"
#include "providers/search_controller.h"
#include "providers/search_interaction_tracker.h"
#include "providers/service_graph.h"
#include "providers/settings_controller.h"
#include "services/cloud/account_state.h"
#include "services/indexing/indexing_pipeline.h"
#include "services/update/update_state.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

// The category under which a failed bootstrap is logged.
Q_LOGGING_CATEGORY(lcBinding, "lorimek.app.binding")

namespace {

// Fits a 64-bit count into the int the shell's setters take: a negative value becomes 0, and
// 3000000000 becomes 2147483647.
int clampCount(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

// The shell does not wait for the bootstrap nor show its outcome; a failure only reaches the
// log.
QCoro::Task<void> runBootstrap(ServiceGraph& graph)
{
    // The caller never awaits this task. The graph reference must stay valid until the bootstrap
    // ends, because the coroutine resumes here after the caller has returned.
    const Status outcome = co_await graph.appBootstrapProvider();
    if (!outcome.ok()) {
        qCWarning(lcBinding) << "Bootstrap failed:" << outcome.error();
    }
}

} // namespace

GraphBinding::GraphBinding(UiModels& models, ServiceGraph& graph, QObject* parent)
    : QObject(parent)
    , m_models(models)
    , m_graph(graph)
{
    // A backend whose client could not be started counts as none: local-only mode, not a
    // sign-in page whose every action fails.
    m_models.router().attachBackend(graph.backendClient(), graph.backendClient() != nullptr);
    m_models.viewer().attach(graph.selectedScreenshotProvider());
    bindSearch();
    bindRail();
    bindAccount();
    bindUpdate();
    SettingsController& settings = graph.settingsProvider();
    // The lambda reads the settings at each call, so every drop uses the exclude patterns current
    // at that moment rather than those at construction.
    m_models.dropImporter().attach(graph.indexingPipelineProvider(),
                                   [&settings]() { return settings.settings().excludePatterns(); });
    bindLibrary();
    m_models.collections().attach(graph);
    m_models.settings().attach(graph);
    // Deferring this work keeps the feeds, the update check and the bootstrap out of construction.
    m_models.shell().setFirstShownAction([this]() { onShellFirstShown(); });
}

void GraphBinding::bindSearch()
{
    SearchController& controller = m_graph.searchControllerProvider();
    SearchBarModel& bar = m_models.search();
    // The bar is seeded before the connections exist, so it starts with the controller's text and
    // loading state and no change is echoed back.
    bar.setText(controller.searchText());
    bar.setLoading(controller.loading());
    // Both sides ignore a text equal to their own, which ends the round trip.
    connect(&bar, &SearchBarModel::textChanged, &controller, &SearchController::setSearchText);
    connect(&controller, &SearchController::searchTextChanged, &bar, &SearchBarModel::setText);
    connect(&controller, &SearchController::resultsChanged, &bar, [&bar, &controller]() {
        bar.setLoading(controller.loading());
        // A result count is reported only for an active search that has finished loading;
        // otherwise the first argument is false.
        bar.setResults(controller.isActive() && !controller.loading(),
                       controller.results().count());
    });
}

void GraphBinding::bindRail()
{
    ShellModel& shell = m_models.shell();

    LibraryCountsState& counts = m_graph.libraryCountsProvider();
    auto applyCounts = [&shell, &counts]() {
        shell.setLibraryCounts(clampCount(counts.value().total),
                               clampCount(counts.value().favorites));
    };
    // Applied once now, then again on every change; the same pattern follows for collections and
    // status.
    applyCounts();
    connect(&counts, &LibraryCountsState::changed, this, applyCounts);

    CollectionsState& collections = m_graph.collectionsProvider();
    auto applyCollections = [&shell, &collections]() {
        shell.setCollectionCount(clampCount(collections.value().size()));
    };
    applyCollections();
    connect(&collections, &CollectionsState::changed, this, applyCollections);

    // The latest status event; until one arrives, the pipeline's current status.
    IndexingStatusState& status = m_graph.indexingStatusProvider();
    IndexingPipeline& pipeline = m_graph.indexingPipelineProvider();
    // Started once, here. Every status update passes the milliseconds elapsed since binding to the
    // progress tracker as its clock.
    m_indexingClock.start();
    auto applyStatus = [this, &shell, &status, &pipeline]() {
        // Before the first status event, the pipeline's own current status stands in.
        const IndexingStatus current = status.status().value_or(pipeline.currentStatus());
        // The halt reason is read from the pipeline on each update, not from the event. No reason
        // becomes an empty string.
        shell.setIndexingStatus(current.queued, current.currentFile.value_or(QString()),
                                pipeline.haltReason().value_or(QString()), current.isPaused);
        // Updated even while paused, so the counts stay current. Only the detail text is blanked
        // while paused.
        m_indexingProgress.update(current, m_indexingClock.elapsed());
        // No estimate of the time left while nothing moves.
        shell.setIndexingDetail(current.isPaused ? QString()
                                                 : IndexingFooter::detail(m_indexingProgress));
    };
    applyStatus();
    connect(&status, &IndexingStatusState::changed, this, applyStatus);
}

void GraphBinding::bindAccount()
{
    ShellModel& shell = m_models.shell();
    AccountState& account = m_graph.accountStateProvider();
    m_models.account().attach(m_graph.cloudSyncServiceProvider(), account,
                              m_graph.libraryCountsProvider(), m_graph.supportDirectoryProvider(),
                              m_graph.secrets().hasSupabase());
    // The same test as the account screens': a backend client that exists.
    shell.setLocalOnly(!m_models.account().backendConfigured());
    auto apply = [&shell, &account]() {
        // Signing out passes nullopt, which clears the user; a missing profile likewise clears the
        // profile.
        shell.setUser(account.isSignedIn() ? std::optional<QString>(account.userEmail())
                                           : std::nullopt);
        shell.setProfile(account.hasProfile() ? std::optional<ProfileSummary::Profile>(
                                                    {account.displayName(), account.initials()})
                                              : std::nullopt);
    };
    apply();
    connect(&account, &AccountState::currentUserChanged, this, apply);
    connect(&account, &AccountState::profileChanged, this, apply);
}

void GraphBinding::bindUpdate()
{
    UpdateBannerModel& banner = m_models.update();
    UpdateInfoState& info = m_graph.updateInfoProvider();
    UpdateBannerState& dismissed = m_graph.updateBannerDismissedProvider();
    auto applyInfo = [&banner, &info]() {
        if (const auto& update = info.updateInfo()) {
            banner.setInfo(
                UpdateBannerModel::Info{update->version, update->notes, update->windows});
        } else {
            banner.setInfo(std::nullopt);
        }
    };
    applyInfo();
    banner.setDismissed(dismissed.dismissed());
    connect(&info, &UpdateInfoState::updateInfoChanged, this, applyInfo);
    // Dismissal flows both ways: the banner writes to the graph state, and the state pushes its
    // value back. The loop ends when a side ignores a value equal to its own.
    connect(&banner, &UpdateBannerModel::dismissedChanged, &dismissed,
            &UpdateBannerState::setDismissed);
    connect(&dismissed, &UpdateBannerState::dismissedChanged, &banner,
            [&banner, &dismissed]() { banner.setDismissed(dismissed.dismissed()); });
}

void GraphBinding::bindLibrary()
{
    LibraryViewModel& library = m_models.library();
    library.setControllers(&m_graph.libraryControllerProvider());
    ScreenshotRepository& screenshots = m_graph.screenshotRepositoryProvider();
    // The writer forwards to the repository and returns its result to the library model unchanged.
    library.setFavoriteWriter(
        [&screenshots](qint64 id, bool favorite) { return screenshots.setFavorite(id, favorite); });

    // The dashboard's category lives in the graph for the whole run; both sides ignore a value
    // equal to their own.
    SelectedCategoryState& category = m_graph.selectedCategoryProvider();
    // An empty string stands for no category in the model. The reverse direction at the set call
    // maps empty back to nullopt, so both sides agree on "none".
    library.setSelectedCategory(category.category().value_or(QString()));
    connect(&library, &LibraryViewModel::selectedCategoryChanged, &category,
            [&library, &category]() {
                const QString chosen = library.selectedCategory();
                category.set(chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
            });
    connect(&category, &SelectedCategoryState::changed, &library, [&library, &category]() {
        library.setSelectedCategory(category.category().value_or(QString()));
    });

    CategoriesState& categories = m_graph.categoriesProvider();
    // Each change hands the library the whole current category list.
    auto applyCategories = [&library, &categories]() { library.setCategories(categories.value()); };
    applyCategories();
    connect(&categories, &CategoriesState::changed, this, applyCategories);

    SettingsController& settings = m_graph.settingsProvider();
    auto applySettings = [&library, &settings]() {
        // Both the watched folders and the paused flag are refreshed on any settings change,
        // whichever field moved.
        library.setWatchedFolders(settings.settings().watchedFolders());
        library.setIndexingPaused(settings.settings().indexingPaused());
    };
    applySettings();
    connect(&settings, &SettingsController::settingsChanged, this, applySettings);

    IndexingStatusState& status = m_graph.indexingStatusProvider();
    // The raw optional status is passed through. Unlike the rail, no fallback to the pipeline's
    // status is used here.
    auto applyStatus = [&library, &status]() { library.setIndexingStatus(status.status()); };
    applyStatus();
    connect(&status, &IndexingStatusState::changed, this, applyStatus);

    SearchController& search = m_graph.searchControllerProvider();
    auto applySearch = [&library, &search]() { library.setSearchResults(search.results()); };
    applySearch();
    connect(&search, &SearchController::resultsChanged, this, applySearch);
}

void GraphBinding::onShellFirstShown()
{
    // The returned objects are unused. The providers are called here, on the first showing, rather
    // than in the constructor.
    m_graph.changeFeedProvider();
    m_graph.searchInteractionTrackerProvider();
    m_graph.updateInfoProvider().start();
    // Started without waiting. A failure only reaches the log through lcBinding.
    runBootstrap(m_graph);
}
