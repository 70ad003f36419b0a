/*
 * Tracks one QWindow through a QPointer and mirrors its maximized state into m_maximized by
 * listening to windowStateChanged. The title-bar buttons are forwarded to that window; each does
 * nothing when no window is set.
 */
#include "app/window_handle.h"

void WindowHandle::setWindow(QWindow* window)
{
    // Setting the same window again returns early, so it neither reconnects nor emits.
    if (window == m_window) {
        return;
    }
    // Drops the old window's state connection, so a replaced window no longer updates the flag.
    disconnect(m_stateConnection);
    m_window = window;
    if (m_window) {
        m_stateConnection =
            connect(m_window, &QWindow::windowStateChanged, this, &WindowHandle::updateMaximized);
    }
    emit windowChanged();
    // Refreshes the flag for the new window; a null window counts as not maximized.
    updateMaximized();
}

QString WindowHandle::maximizeTooltip() const
{
    return m_maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize");
}

void WindowHandle::minimize()
{
    if (m_window) {
        m_window->showMinimized();
    }
}

void WindowHandle::toggleMaximized()
{
    if (!m_window) {
        return;
    }
    if (m_window->windowStates().testFlag(Qt::WindowMaximized)) {
        m_window->showNormal();
    } else {
        m_window->showMaximized();
    }
    // Updated at once rather than waiting for the window's state signal. updateMaximized emits
    // only on a real change, so a second update from that signal is harmless.
    updateMaximized();
}

void WindowHandle::close()
{
    if (m_window) {
        m_window->close();
    }
}

bool WindowHandle::startSystemMove()
{
    return m_window && m_window->startSystemMove();
}

void WindowHandle::updateMaximized()
{
    const bool maximized = m_window && m_window->windowStates().testFlag(Qt::WindowMaximized);
    // Comparing with the stored flag keeps maximizedChanged limited to real changes.
    if (maximized == m_maximized) {
        return;
    }
    m_maximized = maximized;
    emit maximizedChanged();
}
