#include "data/repositories/change_notifier.h"

ChangeNotifier::ChangeNotifier(QObject* parent)
    : QObject(parent)
{
}

void ChangeNotifier::dispose()
{
    m_disposed = true;
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

void ChangeNotifier::_notify()
{
    if (m_disposed) {
        return;
    }
    // Queued so that listeners run after the writer's synchronous run has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_disposed) {
                emit changed();
            }
        },
        Qt::QueuedConnection);
}
