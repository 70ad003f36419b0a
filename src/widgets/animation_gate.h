#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

class QQuickWindow;

// Decides whether an endless animation may run. It runs only while its item is visible in a
// window that is shown (neither hidden nor minimised, and active when `requireActiveWindow`),
// and only while it means something: `when` holds, or `attention` turned true, or was renewed
// (renew()), less than `attentionSpan` ms ago. So nothing animates forever on an idle window.
class AnimationGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool when READ when WRITE setWhen NOTIFY whenChanged)
    Q_PROPERTY(bool attention READ attention WRITE setAttention NOTIFY attentionChanged)
    Q_PROPERTY(
        int attentionSpan READ attentionSpan WRITE setAttentionSpan NOTIFY attentionSpanChanged)
    Q_PROPERTY(bool requireActiveWindow READ requireActiveWindow WRITE setRequireActiveWindow NOTIFY
                   requireActiveWindowChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit AnimationGate(QObject* parent = nullptr);

    QQuickItem* item() const { return m_item; }
    void setItem(QQuickItem* item);
    bool when() const { return m_when; }
    void setWhen(bool when);
    bool attention() const { return m_attention; }
    void setAttention(bool attention);
    int attentionSpan() const { return m_attentionTimer.interval(); }
    void setAttentionSpan(int ms);
    bool requireActiveWindow() const { return m_requireActiveWindow; }
    void setRequireActiveWindow(bool require);
    bool running() const { return m_running; }

    // Starts the attention span again (each edit of a search field, for example).
    Q_INVOKABLE void renew();

signals:
    void itemChanged();
    void whenChanged();
    void attentionChanged();
    void attentionSpanChanged();
    void requireActiveWindowChanged();
    void runningChanged();

private:
    void followWindow();
    void onWindowActiveChanged();
    bool shown() const;
    void update();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QTimer m_attentionTimer;
    bool m_when = false;
    bool m_attention = false;
    bool m_requireActiveWindow = false;
    bool m_running = false;
};
