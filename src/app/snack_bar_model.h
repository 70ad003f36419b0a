#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The window's floating snack bar: one message at a time, shown for 4 seconds; a new message
// replaces the one on screen. QML reaches it as `snackBar`.
class SnackBarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
public:
    static constexpr int shownMs = 4000;

    explicit SnackBarModel(QObject* parent = nullptr);

    QString text() const { return m_text; }
    bool isVisible() const { return m_visible; }

public slots:
    void show(const QString& text);
    void dismiss();

signals:
    void changed();

private:
    QString m_text;
    bool m_visible = false;
    QTimer m_timer;
};
