#pragma once

#include "data/models/screenshot.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class SelectedScreenshotState;

// The open screenshot (`selectedScreenshotProvider`) and the list it was picked from
// (`viewerListProvider`), with stepping and closing. The open screenshot lives in the service
// graph's state once attached, in this object until then.
class ViewerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY selectedChanged)
    Q_PROPERTY(QVariantMap selected READ selectedVariant NOTIFY selectedChanged)
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY selectedChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectedChanged)
    Q_PROPERTY(int listSize READ listSize NOTIFY listChanged)

public:
    using QObject::QObject;

    // Keeps the open screenshot in `state` from now on (its current value wins).
    void attach(SelectedScreenshotState& state);

    bool isOpen() const { return selected().has_value(); }
    std::optional<Screenshot> selected() const;
    const QList<Screenshot>& list() const { return m_list; }
    QVariantMap selectedVariant() const;
    QUrl imageSource() const;
    QString title() const;
    int listSize() const { return static_cast<int>(m_list.size()); }

    // A library view opens a card: the list it came from and the card itself.
    void open(QList<Screenshot> list, const Screenshot& screenshot);
    void setList(QList<Screenshot> list);
    void setSelected(std::optional<Screenshot> screenshot);

    // From QML: maps with "id", "path" and "title".
    Q_INVOKABLE void openFrom(const QVariantList& list, int index);

public slots:
    // Moves to the neighbour in the list; does nothing at either end, without an open
    // screenshot, or when the open one is no longer in the list. Returns whether it moved.
    bool stepViewer(int delta);
    void closeViewer();

signals:
    void selectedChanged();
    void listChanged();
    // Every change to an open screenshot, stepping included, is an opening.
    void opened(qint64 id);

private:
    void announce();

    std::optional<Screenshot> m_selected;
    QList<Screenshot> m_list;
    QPointer<SelectedScreenshotState> m_state;
    QMetaObject::Connection m_stateConnection;
};
