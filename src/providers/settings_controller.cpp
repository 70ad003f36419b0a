/*
 * Keeps the application settings in memory, loaded once from the repository at construction.
 * update applies a change, publishes it at once through settingsChanged, then saves it. Before the
 * first save, update merges in the stored API keys, so a save never overwrites keys it has not
 * read.
 */
#include "providers/settings_controller.h"

#include "data/repositories/settings_repository.h"

#include <QPointer>

SettingsController::SettingsController(SettingsRepository& repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_settings(repository.load())
{
}

QCoro::Task<Status>
SettingsController::update(std::function<AppSettings(const AppSettings&)> change)
{
    const QPointer<SettingsController> self(this);
    const AppSettings previous = m_settings;
    m_settings = change(previous);
    // The signal goes out before anything is saved, so listeners see the new settings even when
    // the save later fails.
    emit settingsChanged(previous, m_settings);
    if (!m_keysRead) {
        // Read before the first save, so that a save never drops keys it has not seen; a key
        // that this change set wins over the stored one.
        const AppSettings stored = co_await m_repository.withStoredKeys(previous);
        if (!self) {
            co_return Error{ErrorKind::Cancelled,
                            QStringLiteral("The settings went away before saving.")};
        }
        m_keysRead = true;
        // A key this change altered keeps the new value; an untouched one takes the stored value.
        // Example: a change that sets only the backend key saves that key plus the stored
        // assistant key.
        const QString anthropic = m_settings.anthropicApiKey() != previous.anthropicApiKey()
                                      ? m_settings.anthropicApiKey()
                                      : stored.anthropicApiKey();
        const QString supabase = m_settings.supabaseAnonKey() != previous.supabaseAnonKey()
                                     ? m_settings.supabaseAnonKey()
                                     : stored.supabaseAnonKey();
        m_settings = m_settings.withKeys(anthropic, supabase);
    }
    // The copy fixes what this call saves, even if another update changes m_settings while the
    // save is pending.
    const AppSettings saving = m_settings;
    co_return co_await m_repository.save(saving);
}
