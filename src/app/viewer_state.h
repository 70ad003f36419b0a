#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the viewer needs of one screenshot.
struct ViewerEntry {
    qint64 id = 0;
    QString path;
    QString title;

    // From a map with "id", "path" and "title" (what QML hands over).
    static ViewerEntry fromVariant(const QVariant& value);
    QVariantMap toVariant() const;
};

// The open screenshot and the list it was picked from (`selectedScreenshotProvider`,
// `viewerListProvider`), with stepping and closing.
class ViewerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY selectedChanged)
    Q_PROPERTY(QVariantMap selected READ selectedVariant NOTIFY selectedChanged)
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY selectedChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectedChanged)
    Q_PROPERTY(int listSize READ listSize NOTIFY listChanged)

public:
    using QObject::QObject;

    bool isOpen() const { return m_selected.has_value(); }
    const std::optional<ViewerEntry>& selected() const { return m_selected; }
    const QList<ViewerEntry>& list() const { return m_list; }
    QVariantMap selectedVariant() const;
    QUrl imageSource() const;
    QString title() const;
    int listSize() const { return static_cast<int>(m_list.size()); }

    // The library views open a card: the list it came from and the card itself.
    void open(QList<ViewerEntry> list, const ViewerEntry& entry);
    void setList(QList<ViewerEntry> list);
    void setSelected(std::optional<ViewerEntry> entry);

    Q_INVOKABLE void openFrom(const QVariantList& list, int index);

public slots:
    // Moves to the neighbour in the list; does nothing at either end, without an open
    // screenshot, or when the open one is no longer in the list. Returns whether it moved.
    bool stepViewer(int delta);
    void closeViewer();

signals:
    void selectedChanged();
    void listChanged();
    // Every change of the open screenshot, stepping included, is an opening.
    void opened(qint64 id);

private:
    std::optional<ViewerEntry> m_selected;
    QList<ViewerEntry> m_list;
};
