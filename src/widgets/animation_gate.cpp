/*
 * Implements the gate: each setter stores its value, emits its notify signal and calls update(),
 * which recomputes `running` from two parts, whether animating means something (`when`, or
 * `attention` with the span timer still active) and whether the item is shown. Connections to the
 * item and its window, re-made in setItem() and followWindow(), and the single-shot timer's
 * timeout call update() again whenever an input changes. runningChanged fires only on a real
 * transition.
 */
#include "widgets/animation_gate.h"

#include <QQuickItem>
#include <QQuickWindow>

AnimationGate::AnimationGate(QObject* parent)
    : QObject(parent)
{
    m_attentionTimer.setSingleShot(true);
    // Default span of 8000 ms. On timeout update() finds the timer inactive and drops the
    // attention part, so running can fall to false with no property change.
    m_attentionTimer.setInterval(8000);
    connect(&m_attentionTimer, &QTimer::timeout, this, &AnimationGate::update);
}

void AnimationGate::setItem(QQuickItem* item)
{
    if (item == m_item) {
        return;
    }
    if (m_item) {
        // Cuts every connection from the old item to this gate, so its visibleChanged and
        // windowChanged no longer reach it.
        disconnect(m_item, nullptr, this, nullptr);
    }
    m_item = item;
    if (m_item) {
        connect(m_item, &QQuickItem::visibleChanged, this, &AnimationGate::update);
        connect(m_item, &QQuickItem::windowChanged, this, &AnimationGate::followWindow);
    }
    // The new item may live in another window or none, so the window connections are re-made.
    // followWindow() ends with update(), which covers the item change itself.
    followWindow();
    emit itemChanged();
}

void AnimationGate::setWhen(bool when)
{
    if (when == m_when) {
        return;
    }
    m_when = when;
    emit whenChanged();
    update();
}

void AnimationGate::setAttention(bool attention)
{
    if (attention == m_attention) {
        return;
    }
    m_attention = attention;
    if (m_attention) {
        // start() on a running QTimer restarts it at the full interval, so turning attention on
        // always grants a whole span.
        m_attentionTimer.start();
    } else {
        m_attentionTimer.stop();
    }
    emit attentionChanged();
    update();
}

void AnimationGate::setAttentionSpan(int ms)
{
    if (ms == m_attentionTimer.interval()) {
        return;
    }
    m_attentionTimer.setInterval(ms);
    emit attentionSpanChanged();
}

void AnimationGate::setRequireActiveWindow(bool require)
{
    if (require == m_requireActiveWindow) {
        return;
    }
    m_requireActiveWindow = require;
    emit requireActiveWindowChanged();
    update();
}

void AnimationGate::renew()
{
    // While attention is false there is no span to extend, so renew() does nothing.
    if (m_attention) {
        m_attentionTimer.start();
        update();
    }
}

void AnimationGate::followWindow()
{
    // m_item and m_window are QPointers and read as null once their object is destroyed, so a
    // vanished item or window counts as no window.
    QQuickWindow* window = m_item ? m_item->window() : nullptr;
    if (window != m_window) {
        if (m_window) {
            disconnect(m_window, nullptr, this, nullptr);
        }
        m_window = window;
        if (m_window) {
            connect(m_window, &QWindow::visibilityChanged, this, &AnimationGate::update);
            connect(m_window, &QWindow::visibleChanged, this, &AnimationGate::update);
            connect(m_window, &QWindow::activeChanged, this, &AnimationGate::onWindowActiveChanged);
        }
    }
    update();
}

void AnimationGate::onWindowActiveChanged()
{
    // Coming back to the window counts as attention again.
    if (m_window && m_window->isActive() && m_attention) {
        // Restarts the span only while attention is on, so refocusing an idle window can't start
        // an animation that was never asked for.
        m_attentionTimer.start();
    }
    update();
}

bool AnimationGate::shown() const
{
    if (!m_item || !m_item->isVisible() || !m_window || !m_window->isVisible()) {
        return false;
    }
    const QWindow::Visibility visibility = m_window->visibility();
    // A window can report isVisible() and still be minimised, so the visibility state is checked
    // as well.
    if (visibility == QWindow::Hidden || visibility == QWindow::Minimized) {
        return false;
    }
    return !m_requireActiveWindow || m_window->isActive();
}

void AnimationGate::update()
{
    // Example with the default span: when=false and attention set true 9 s ago, so the timer has
    // fired and stopped, meaningful is false and running stays false however visible the item is.
    const bool meaningful = m_when || (m_attention && m_attentionTimer.isActive());
    const bool running = meaningful && shown();
    if (running != m_running) {
        m_running = running;
        emit runningChanged();
    }
}
