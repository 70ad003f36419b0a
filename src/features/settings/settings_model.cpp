/*
 * Backs the settings screen. SettingsModel keeps a copy of the last AppSettings it saw, the
 * signed-in flag and the indexing queue length, and emits a separate signal when each of them
 * changes. Writes never change that copy directly. Each setter sends a function of the current
 * settings to SettingsController::update through a coroutine that nobody awaits, and the copy
 * changes only when settingsChanged comes back through onSettings. FolderListModel lists the
 * watched folders and checks each path on disk when the list is set and again on refresh().
 */
#include "features/settings/settings_model.h"

#include "providers/library_state.h"
#include "providers/service_graph.h"
#include "providers/settings_controller.h"
#include "services/cloud/account_state.h"
#include "services/indexing/indexing_pipeline.h"

#include <QDir>
#include <QFileInfo>

#include <QCoroTask>

namespace {

// Nobody waits for a save; a failure reaches the model if it is still there.
QCoro::Task<void> saveChange(QPointer<SettingsModel> model, SettingsController& controller,
                             std::function<AppSettings(const AppSettings&)> change)
{
    // update receives a function instead of a finished value, so the settings the change is built
    // on come from the controller, not from this model's copy.
    const Status saved = co_await controller.update(std::move(change));
    if (!saved.ok() && model) {
        emit model->saveFailed(QStringLiteral("Settings could not be saved: ") +
                               saved.errorMessage());
    }
}

} // namespace

int FolderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_folders.size());
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const
{
    // A row past the end answers an empty QVariant instead of reading out of range.
    if (!index.isValid() || index.row() >= m_folders.size()) {
        return {};
    }
    const Row& row = m_folders.at(index.row());
    switch (role) {
    case PathRole:
        return row.path;
    case MissingRole:
        return row.missing;
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderListModel::roleNames() const
{
    return {{PathRole, "path"}, {MissingRole, "missing"}};
}

void FolderListModel::setFolders(const QStringList& folders)
{
    // The whole list is reset. countChanged fires only if the size moved: replacing [A, B] with
    // [C, D] resets the rows without it.
    const int before = count();
    beginResetModel();
    m_folders.clear();
    for (const QString& folder : folders) {
        // missing is true whenever the path is not an existing directory, which includes a plain
        // file or an empty path.
        m_folders.append({folder, !QFileInfo(folder).isDir()});
    }
    endResetModel();
    if (count() != before) {
        emit countChanged();
    }
}

void FolderListModel::refresh()
{
    for (int row = 0; row < m_folders.size(); ++row) {
        // Only rows whose flag flipped emit dataChanged, and only for MissingRole, so delegates do
        // not re-read their paths.
        const bool missing = !QFileInfo(m_folders.at(row).path).isDir();
        if (missing != m_folders.at(row).missing) {
            m_folders[row].missing = missing;
            emit dataChanged(index(row), index(row), {MissingRole});
        }
    }
}

SettingsModel::SettingsModel(QObject* parent)
    : QObject(parent)
{
}

SettingsModel::~SettingsModel() = default;

void SettingsModel::attach(ServiceGraph& graph)
{
    // attach can run again: the previous connections are dropped first, so no signal is delivered
    // twice.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    m_graph = &graph;

    SettingsController& settings = graph.settingsProvider();
    m_connections << connect(
        &settings, &SettingsController::settingsChanged, this,
        [this](const AppSettings&, const AppSettings& current) { onSettings(current); });
    // Reads the current settings at once instead of waiting for the next change.
    onSettings(settings.settings());

    AccountState& account = graph.accountStateProvider();
    // Emits only when the sign-in state actually flips; privacyChanged goes with it because the
    // privacy texts depend on signedIn.
    auto applyAccount = [this, &account] {
        if (m_signedIn != account.isSignedIn()) {
            m_signedIn = account.isSignedIn();
            emit accountChanged();
            emit privacyChanged();
        }
    };
    m_connections << connect(&account, &AccountState::currentUserChanged, this, applyAccount);
    applyAccount();

    IndexingStatusState& status = graph.indexingStatusProvider();
    IndexingPipeline& pipeline = graph.indexingPipelineProvider();
    auto applyStatus = [this, &status, &pipeline] {
        // When the status state holds no value yet, the pipeline's own current status supplies the
        // queued count.
        const int waiting = status.status().value_or(pipeline.currentStatus()).queued;
        if (waiting != m_waiting) {
            m_waiting = waiting;
            emit indexingChanged();
        }
    };
    m_connections << connect(&status, &IndexingStatusState::changed, this, applyStatus);
    applyStatus();
}

void SettingsModel::onSettings(const AppSettings& settings)
{
    // Both comparisons run against the old copy, before it is overwritten.
    const bool privacyMoved = settings.cloudSyncEnabled() != m_settings.cloudSyncEnabled() ||
                              settings.syncImagesToCloud() != m_settings.syncImagesToCloud();
    // The size check also rebuilds the rows when their count disagrees with the stored list, as
    // when the copy still holds defaults that the rows were never built from.
    const bool foldersMoved = settings.watchedFolders() != m_settings.watchedFolders() ||
                              m_folders.count() != settings.watchedFolders().size();
    m_settings = settings;
    if (foldersMoved) {
        m_folders.setFolders(settings.watchedFolders());
    }
    // settingsChanged fires on every notification, even when no shown value changed.
    emit settingsChanged();
    if (privacyMoved) {
        emit privacyChanged();
    }
}

QString SettingsModel::excludeText() const
{
    return m_settings.excludePatterns().join(QStringLiteral(", "));
}

PrivacyTexts SettingsModel::privacy() const
{
    return PrivacyTexts::describe(m_signedIn, cloudSyncEnabled(), syncImagesToCloud());
}

QString SettingsModel::bannerTitle() const
{
    return privacy().bannerTitle;
}

QString SettingsModel::bannerText() const
{
    return privacy().bannerText;
}

QString SettingsModel::privacyNote() const
{
    return privacy().note;
}

QString SettingsModel::bannerIcon() const
{
    return privacy().bannerIcon;
}

QStringList SettingsModel::parseExcludePatterns(const QString& text)
{
    QStringList patterns;
    // Splitting " a, ,b," gives the pieces " a", " ", "b" and ""; trimming and dropping empty ones
    // leaves ["a", "b"].
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) {
            patterns.append(trimmed);
        }
    }
    return patterns;
}

void SettingsModel::apply(std::function<AppSettings(const AppSettings&)> change)
{
    // Before attach there is no controller, so the change is dropped without a signal.
    if (m_graph) {
        saveChange(this, m_graph->settingsProvider(), std::move(change));
    }
}

void SettingsModel::addFolder(const QUrl& folder)
{
    if (folder.isLocalFile()) {
        // Non-file URLs are ignored. The path gets native separators before the duplicate check,
        // which compares strings exactly.
        addFolderPath(QDir::toNativeSeparators(folder.toLocalFile()));
    }
}

void SettingsModel::addFolderPath(const QString& path)
{
    // The duplicate check uses the last settings seen, while the path is appended to the list the
    // controller holds when it applies the change.
    if (path.isEmpty() || m_settings.watchedFolders().contains(path)) {
        return;
    }
    apply([path](const AppSettings& current) {
        return current.copyWith(current.watchedFolders() + QStringList{path});
    });
}

void SettingsModel::removeFolder(const QString& path)
{
    if (!m_settings.watchedFolders().contains(path)) {
        return;
    }
    apply([path](const AppSettings& current) {
        QStringList folders = current.watchedFolders();
        folders.removeOne(path);
        return current.copyWith(folders);
    });
}

void SettingsModel::commitExcludeText(const QString& text)
{
    const QStringList patterns = parseExcludePatterns(text);
    apply([patterns](const AppSettings& current) {
        // The two nullopt arguments leave copyWith's first two parameters unset, so only the
        // patterns are passed.
        return current.copyWith(std::nullopt, std::nullopt, patterns);
    });
}

void SettingsModel::setIndexingPaused(bool paused)
{
    // Each setter compares with the cached value and skips the save when it already matches.
    if (paused != indexingPaused()) {
        apply([paused](const AppSettings& current) {
            return current.copyWith(std::nullopt, paused);
        });
    }
}

void SettingsModel::setCloudSyncEnabled(bool enabled)
{
    if (enabled != cloudSyncEnabled()) {
        apply([enabled](const AppSettings& current) {
            return current.withCloudSyncEnabled(enabled);
        });
    }
}

void SettingsModel::setSyncImagesToCloud(bool enabled)
{
    // The image switch is saved on its own; the privacy texts count images as uploaded only when
    // cloud sync is on as well.
    if (enabled != syncImagesToCloud()) {
        apply([enabled](const AppSettings& current) {
            return current.withSyncImagesToCloud(enabled);
        });
    }
}
