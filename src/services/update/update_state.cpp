/*
 * Holds the outcome of one delayed update check and the banner's dismissed flag. start() arms a
 * single-shot timer once; its timeout runs the check, whose result is stored when the task
 * completes.
 */
#include "services/update/update_state.h"

#include <QPointer>

UpdateInfoState::UpdateInfoState(QObject* parent, Check check, std::chrono::milliseconds delay)
    : QObject(parent)
    , m_check(check ? std::move(check) : Check([] { return checkForUpdate(); }))
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delay);
    connect(&m_delay, &QTimer::timeout, this, &UpdateInfoState::runCheck);
}

void UpdateInfoState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_delay.start();
}

void UpdateInfoState::runCheck()
{
    // The task may finish after this object is gone; the guard then drops the result.
    QPointer<UpdateInfoState> self(this);
    QCoro::connect(m_check(), this, [self](const std::optional<UpdateInfo>& info) {
        if (!self) {
            return;
        }
        self->m_info = info;
        self->m_checked = true;
        emit self->updateInfoChanged();
    });
}

void UpdateBannerState::setDismissed(bool dismissed)
{
    if (m_dismissed == dismissed) {
        return;
    }
    m_dismissed = dismissed;
    emit dismissedChanged();
}
