#pragma once

#include <QObject>

// A repository's change stream: `changed()` carries no payload and is emitted from the event loop
// after the write that raised it has returned to its caller, so a listener that re-reads sees the
// state after the whole synchronous run. Each `_notify()` gives one emission. After `dispose()`
// nothing is emitted any more, including emissions already queued.
class ChangeNotifier : public QObject {
    Q_OBJECT

public:
    explicit ChangeNotifier(QObject* parent = nullptr);

    // Closes the stream: disconnects every listener; later notifications do nothing.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();

protected:
    // Queues one change event unless the stream is closed.
    void _notify();

private:
    bool m_disposed = false;
};
