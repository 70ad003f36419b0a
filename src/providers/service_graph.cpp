#include "providers/service_graph.h"

#include "data/repositories/settings_repository.h"
#include "providers/settings_controller.h"

#include <stdexcept>

namespace {
template <typename T> T& requireRoot(T* value)
{
    if (!value) {
        throw std::logic_error("overridden in main");
    }
    return *value;
}
} // namespace

ServiceGraph::ServiceGraph(Roots roots, QObject* parent)
    : QObject(parent)
    , m_roots(std::move(roots))
{
}

ServiceGraph::~ServiceGraph() = default;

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
    if (m_roots.supportDirectory.isEmpty()) {
        throw std::logic_error("overridden in main");
    }
    return m_roots.supportDirectory;
}

CredentialStore& ServiceGraph::credentialStore() const
{
    return requireRoot(m_roots.credentials);
}

SettingsRepository& ServiceGraph::settingsRepositoryProvider()
{
    if (!m_settingsRepository) {
        m_settingsRepository =
            std::make_unique<SettingsRepository>(sharedPreferencesProvider(), credentialStore());
    }
    return *m_settingsRepository;
}

SettingsController& ServiceGraph::settingsProvider()
{
    if (!m_settingsController) {
        m_settingsController = std::make_unique<SettingsController>(settingsRepositoryProvider());
    }
    return *m_settingsController;
}
