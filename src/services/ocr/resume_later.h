#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

// Resumes a parked coroutine from the event loop, never from inside the caller's stack, and
// whether or not the object that parked it still exists: the coroutine itself checks that.
inline void resumeLater(std::coroutine_handle<> parked)
{
    if (!parked || !QCoreApplication::instance()) {
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [parked] { parked.resume(); }, Qt::QueuedConnection);
}
