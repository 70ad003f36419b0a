#pragma once

#include "app/library_view_model.h"
#include "app/screenshot_list_model.h"
#include "providers/library_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

#include <memory>

// A view's watch on one library key: while it exists it holds the key's controller
// (`libraryControllerProvider`), and its `items` follow the controller's state. Changing the key
// lets go of the old controller (released when nothing else watches it) and watches the new one.
// The controllers come from the `library` context property unless `library` is set.
//
//     LibraryFeed { id: feed; favoritesOnly: true }
//     ScreenshotGrid { model: feed.items; onEndReached: feed.loadMore() }
class LibraryFeed : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(LibraryViewModel* library READ library WRITE setLibrary NOTIFY libraryChanged)
    // "" for none (no category is ever empty).
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY keyChanged)
    // -1 for none.
    Q_PROPERTY(qint64 collectionId READ collectionId WRITE setCollectionId NOTIFY keyChanged)
    Q_PROPERTY(bool favoritesOnly READ favoritesOnly WRITE setFavoritesOnly NOTIFY keyChanged)
    Q_PROPERTY(ScreenshotListModel* items READ items CONSTANT)
    Q_PROPERTY(qint64 total READ total NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit LibraryFeed(QObject* parent = nullptr);
    ~LibraryFeed() override;

    void classBegin() override {}
    void componentComplete() override;

    LibraryViewModel* library() const { return m_library; }
    void setLibrary(LibraryViewModel* library);
    QString category() const { return m_key.category.value_or(QString()); }
    void setCategory(const QString& category);
    qint64 collectionId() const { return m_key.collectionId.value_or(-1); }
    void setCollectionId(qint64 id);
    bool favoritesOnly() const { return m_key.favoritesOnly; }
    void setFavoritesOnly(bool favoritesOnly);
    const LibraryKey& key() const { return m_key; }

    ScreenshotListModel* items() const { return m_items; }
    qint64 total() const { return m_state.total; }
    bool loading() const { return m_state.loading; }
    bool hasMore() const { return m_state.hasMore; }
    bool busy() const { return m_controller && m_controller->busy(); }
    LibraryController* controller() const { return m_controller.get(); }

public slots:
    void loadMore();
    void refresh();

signals:
    void libraryChanged();
    void keyChanged();
    void stateChanged();
    void busyChanged();

private:
    void rewatch();
    void apply();

    QPointer<LibraryViewModel> m_library;
    LibraryKey m_key;
    LibraryState m_state;
    ScreenshotListModel* m_items;
    std::shared_ptr<LibraryController> m_controller;
    bool m_complete = false;
};
