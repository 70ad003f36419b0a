#include "providers/settings_controller.h"

#include "data/repositories/settings_repository.h"

SettingsController::SettingsController(SettingsRepository& repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_settings(repository.load())
{
}

QCoro::Task<Status>
SettingsController::update(std::function<AppSettings(const AppSettings&)> change)
{
    const AppSettings previous = m_settings;
    m_settings = change(previous);
    emit settingsChanged(previous, m_settings);
    co_return m_repository.save(m_settings);
}
