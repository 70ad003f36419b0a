#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT into a Qt signal on the event loop (self-pipe; the handler only writes one byte).
class InterruptSignal : public QObject {
    Q_OBJECT
public:
    explicit InterruptSignal(QObject* parent = nullptr);
    ~InterruptSignal() override;

signals:
    void interrupted();

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};
