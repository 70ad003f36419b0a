#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// The window manager as the frameless window's own controls use it: the maximized flag (kept
// current from the window's state changes), minimize, maximize/restore, close and the system
// move of the drag area.
class WindowHandle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
    Q_PROPERTY(QString maximizeTooltip READ maximizeTooltip NOTIFY maximizedChanged)

public:
    using QObject::QObject;

    QWindow* window() const { return m_window; }
    void setWindow(QWindow* window);
    bool maximized() const { return m_maximized; }
    QString maximizeTooltip() const;

public slots:
    void minimize();
    // Restores a maximized window and maximizes any other.
    void toggleMaximized();
    void close();
    // Only meaningful while a mouse button is held on the drag area.
    bool startSystemMove();

signals:
    void windowChanged();
    void maximizedChanged();

private:
    void updateMaximized();

    QPointer<QWindow> m_window;
    QMetaObject::Connection m_stateConnection;
    bool m_maximized = false;
};
