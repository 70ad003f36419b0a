#pragma once

#include "services/update/update_checker.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// updateInfoProvider: the outcome of the one update check of the run. start() waits (3 s) and
// then checks once; later calls change nothing. The value stays for the rest of the run.
class UpdateInfoState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool checked READ checked NOTIFY updateInfoChanged)
    Q_PROPERTY(bool available READ available NOTIFY updateInfoChanged)
    Q_PROPERTY(QString version READ version NOTIFY updateInfoChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY updateInfoChanged)
    Q_PROPERTY(QString windows READ windows NOTIFY updateInfoChanged)
public:
    using Check = std::function<QCoro::Task<std::optional<UpdateInfo>>()>;

    // `check` replaces the real check (tests); by default checkForUpdate() with its defaults.
    explicit UpdateInfoState(QObject* parent = nullptr, Check check = {},
                             std::chrono::milliseconds delay = std::chrono::seconds(3));

    Q_INVOKABLE void start();

    const std::optional<UpdateInfo>& updateInfo() const { return m_info; }
    bool checked() const { return m_checked; }
    bool available() const { return m_info.has_value(); }
    QString version() const { return m_info ? m_info->version : QString(); }
    QString notes() const { return m_info ? m_info->notes : QString(); }
    QString windows() const { return m_info ? m_info->windows : QString(); }

signals:
    void updateInfoChanged();

private:
    void runCheck();

    Check m_check;
    QTimer m_delay;
    bool m_started = false;
    bool m_checked = false;
    std::optional<UpdateInfo> m_info;
};

// updateBannerDismissedProvider: false at every start; the banner's dismiss button sets it.
class UpdateBannerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dismissed READ dismissed WRITE setDismissed NOTIFY dismissedChanged)
public:
    using QObject::QObject;

    bool dismissed() const { return m_dismissed; }
    void setDismissed(bool dismissed);

signals:
    void dismissedChanged();

private:
    bool m_dismissed = false;
};
