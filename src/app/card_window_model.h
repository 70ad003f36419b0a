#pragma once

#include "app/card_layout.h"
#include "app/screenshot_list_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QTimer>

// The cards of a list that lie within the visible area and `cacheExtent` beyond it, placed by
// CardLayout, as a list model a Repeater turns into delegates: only those cards exist. Scrolling
// adds and removes rows at the ends; a changed list keeps the delegates of cards that stay. Each
// row carries the screenshot's roles, its place (cardX, cardY, cardWidth, cardHeight), its row
// in the list and its group (the viewer's list), or, for a day header, its label and size.
// Where no card exists yet (a new page, a jump far away) the cards in view come first and the
// ones within the cache extent follow in steps, a frame apart, so the first view is not held
// back by building two screens' worth of cards it does not show.
class CardWindowModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(ScreenshotListModel* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(
        Arrangement arrangement READ arrangement WRITE setArrangement NOTIFY arrangementChanged)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(qreal topInset READ topInset WRITE setTopInset NOTIFY topInsetChanged)
    Q_PROPERTY(qreal viewportY READ viewportY WRITE setViewportY NOTIFY viewportChanged)
    Q_PROPERTY(
        qreal viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)
    Q_PROPERTY(qreal cacheExtent READ cacheExtent WRITE setCacheExtent NOTIFY viewportChanged)
    // The day labels' "today"; invalid means the current time.
    Q_PROPERTY(
        QDateTime referenceTime READ referenceTime WRITE setReferenceTime NOTIFY arrangementChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY placementChanged)
    Q_PROPERTY(int columns READ columns NOTIFY placementChanged)
    Q_PROPERTY(qreal columnWidth READ columnWidth NOTIFY placementChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Arrangement { Masonry, DayGroups };
    Q_ENUM(Arrangement)

    enum Role {
        KindRole = Qt::UserRole + 100,
        RowRole,
        CardXRole,
        CardYRole,
        CardWidthRole,
        CardHeightRole,
        LabelRole,
        GroupFirstRole,
        GroupSizeRole,
    };

    explicit CardWindowModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    ScreenshotListModel* source() const { return m_source; }
    void setSource(ScreenshotListModel* source);
    Arrangement arrangement() const { return m_arrangement; }
    void setArrangement(Arrangement arrangement);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    qreal topInset() const { return m_topInset; }
    void setTopInset(qreal inset);
    qreal viewportY() const { return m_viewportY; }
    void setViewportY(qreal y);
    qreal viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(qreal height);
    qreal cacheExtent() const { return m_cacheExtent; }
    void setCacheExtent(qreal extent);
    QDateTime referenceTime() const { return m_referenceTime; }
    void setReferenceTime(const QDateTime& time);

    qreal contentHeight() const { return m_placement.height; }
    int columns() const { return m_placement.columns; }
    qreal columnWidth() const { return m_placement.columnWidth; }
    int count() const { return int(m_window.size()); }

    // Where the card of a list row sits (empty when there is none), to scroll it into view.
    Q_INVOKABLE QRectF cardRect(int row) const;

signals:
    void sourceChanged();
    void arrangementChanged();
    void widthChanged();
    void topInsetChanged();
    void viewportChanged();
    void placementChanged();
    void countChanged();

private:
    struct Range {
        int first = 0;
        int last = 0; // one past
    };
    void rebuild();
    void updateWindow();
    Range visibleRange() const;
    void restartReach();
    void growReach();
    qint64 keyOf(const CardLayout::Slot& slot) const;
    bool samePlace(const CardLayout::Slot& a, const CardLayout::Slot& b) const;

    QPointer<ScreenshotListModel> m_source;
    Arrangement m_arrangement = Masonry;
    qreal m_width = 0;
    qreal m_topInset = 0;
    qreal m_viewportY = 0;
    qreal m_viewportHeight = 0;
    qreal m_cacheExtent = 900;
    qreal m_reach = 900; // how much of the cache extent the window covers so far
    QTimer m_reachGrowth;
    QDateTime m_referenceTime;

    CardLayout::Placement m_placement;
    QList<int> m_slotOfRow;           // list row -> slot index
    QList<CardLayout::Slot> m_window; // the rows of this model
    QList<qint64> m_windowKeys;       // who each row is: a screenshot id, or a header's label
    Range m_range;                    // m_window = slots [first, last)
    QSet<int> m_changedSourceRows;    // source rows announced as changed since the last rebuild
};
