#pragma once

#include "data/models/screenshot.h"
#include "platform/platform_files.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ScreenshotListModel;
class SelectedScreenshotState;

// The open screenshot (`selectedScreenshotProvider`) and the list it was picked from
// (`viewerListProvider`), with stepping and closing, and the viewer's actions on the open file.
// The open screenshot lives in the service graph's state once attached, in this object until
// then.
class ViewerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY selectedChanged)
    Q_PROPERTY(qint64 selectedId READ selectedId NOTIFY selectedChanged)
    Q_PROPERTY(QVariantMap selected READ selectedVariant NOTIFY selectedChanged)
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY selectedChanged)
    // The card's image of the open screenshot, shown while the full one loads.
    Q_PROPERTY(QUrl thumbnailSource READ thumbnailSource NOTIFY selectedChanged)
    // The stored size of the open screenshot (0 when unknown).
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY selectedChanged)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY selectedChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectedChanged)
    // The recognised text without surrounding white space; "Copy text" shows only with some.
    Q_PROPERTY(QString copyableText READ copyableText NOTIFY selectedChanged)
    Q_PROPERTY(int listSize READ listSize NOTIFY listChanged)
    Q_PROPERTY(int position READ position NOTIFY selectedChanged)

public:
    explicit ViewerState(QObject* parent = nullptr);
    ~ViewerState() override;

    // Keeps the open screenshot in `state` from now on (its current value wins).
    void attach(SelectedScreenshotState& state);
    // The desktop actions (the platform's own unless replaced) and the text clipboard.
    void setPlatformFiles(std::shared_ptr<PlatformFiles> files);
    void setTextClipboard(std::function<void(const QString&)> write);

    bool isOpen() const { return selected().has_value(); }
    std::optional<Screenshot> selected() const;
    qint64 selectedId() const;
    const QList<Screenshot>& list() const { return m_list; }
    QVariantMap selectedVariant() const;
    QUrl imageSource() const;
    QUrl thumbnailSource() const;
    int imageWidth() const;
    int imageHeight() const;
    QString title() const;
    QString copyableText() const;
    int listSize() const { return static_cast<int>(m_list.size()); }
    // Where the open screenshot stands in the list, or -1.
    int position() const;

    // A library view opens a card: the list it came from and the card itself.
    void open(QList<Screenshot> list, const Screenshot& screenshot);
    void setList(QList<Screenshot> list);
    void setSelected(std::optional<Screenshot> screenshot);

    // From QML: maps with "id", "path" and "title".
    Q_INVOKABLE void openFrom(const QVariantList& list, int index);
    // A card click: the rows [groupFirst, groupFirst + groupSize) of `model` become the viewer
    // list (all rows when groupSize is negative), and the card's row the open screenshot.
    Q_INVOKABLE void openCard(ScreenshotListModel* model, int row, int groupFirst = 0,
                              int groupSize = -1);

    // The address the viewer draws the file from.
    static QUrl viewerImageUrl(const QString& path, const QString& version = QString());

public slots:
    // Moves to the neighbour in the list; does nothing at either end, without an open
    // screenshot, or when the open one is no longer in the list. Returns whether it moved.
    bool stepViewer(int delta);
    void closeViewer();

    // The viewer's buttons. Each tells its outcome through notice().
    void copyText();
    void copyImage();
    void showInFolder();
    void openWithDefaultApp();
    // The same for a screenshot the viewer need not show (a card's menu).
    void copyTextOf(const QString& text);
    void showInFolderOf(const QString& path);

signals:
    void selectedChanged();
    void listChanged();
    // Every change to an open screenshot, stepping included, is an opening.
    void opened(qint64 id);
    // A message for the snack bar.
    void notice(const QString& text);
    // A desktop action has ended (whatever its outcome); for tests and the busy cursor.
    void actionFinished();

private:
    enum class Action { CopyImage, Reveal, Open };
    QCoro::Task<void> run(Action action, QString path);
    void announce();

    std::optional<Screenshot> m_selected;
    QList<Screenshot> m_list;
    QPointer<SelectedScreenshotState> m_state;
    QMetaObject::Connection m_stateConnection;
    std::shared_ptr<PlatformFiles> m_files;
    std::function<void(const QString&)> m_writeText;
};
