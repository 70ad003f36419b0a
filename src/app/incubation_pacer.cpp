#include "app/incubation_pacer.h"

IncubationPacer::IncubationPacer(int sliceMs, QObject* parent)
    : QObject(parent)
    , m_sliceMs(sliceMs)
{
    // A zero interval runs a slice each time the event loop has nothing else waiting.
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this]() { incubateFor(m_sliceMs); });
}

void IncubationPacer::incubatingObjectCountChanged(int count)
{
    const bool wasBusy = busy();
    if (count > 0) {
        m_slices.start();
    } else {
        m_slices.stop();
    }
    if (busy() != wasBusy) {
        emit busyChanged(busy());
    }
}
