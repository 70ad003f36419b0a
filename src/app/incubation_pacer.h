#pragma once

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

// Builds objects created "between frames" (asynchronous incubation) in slices of `sliceMs` from
// the event loop whenever it is idle, instead of a few milliseconds after each frame: where
// drawing a frame takes long (a software renderer), a page then takes a fraction of the time
// while input and frames are still served between slices.
class IncubationPacer : public QObject, public QQmlIncubationController {
    Q_OBJECT
public:
    static constexpr int defaultSliceMs = 12;

    explicit IncubationPacer(int sliceMs = defaultSliceMs, QObject* parent = nullptr);

    // Objects are being built.
    bool busy() const { return m_slices.isActive(); }

signals:
    void busyChanged(bool busy);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    const int m_sliceMs;
    QTimer m_slices;
};
