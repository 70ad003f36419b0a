#pragma once

#include "core/utils/result.h"
#include "data/models/app_settings.h"

#include <QObject>

#include <QCoroTask>

#include <functional>

class SettingsRepository;

// Holds the current settings; every change is announced before it is saved.
class SettingsController : public QObject {
    Q_OBJECT
public:
    explicit SettingsController(SettingsRepository& repository, QObject* parent = nullptr);

    const AppSettings& settings() const { return m_settings; }

    // Makes change(current) the state (listeners learn of it at once), then saves it. A failing
    // save keeps the new state and reports the failure.
    QCoro::Task<Status> update(std::function<AppSettings(const AppSettings&)> change);

signals:
    void settingsChanged(const AppSettings& previous, const AppSettings& current);

private:
    SettingsRepository& m_repository;
    AppSettings m_settings;
    // Whether m_settings holds the credential store's keys (read on the first update).
    bool m_keysRead = false;
};
