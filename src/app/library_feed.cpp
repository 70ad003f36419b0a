/*
 * Keeps one view's items in step with the shared controller for its library key. Setting the
 * library, category, collection or favourites flag changes the key and calls rewatch(). Once QML
 * has completed the object, rewatch() swaps the held controller through LibraryControllers::watch
 * and reconnects its signals. apply() then copies the controller's state into the owned list model
 * and emits stateChanged. Before componentComplete, the setters only record their values.
 */
#include "app/library_feed.h"

#include "app/library_view_model.h"
#include "app/screenshot_list_model.h"

#include <QQmlContext>
#include <QQmlEngine>

LibraryFeed::LibraryFeed(QObject* parent)
    : QObject(parent)
    , m_items(new ScreenshotListModel(this))
{
}

LibraryFeed::~LibraryFeed()
{
    // The controller is shared through shared_ptr and may stay alive for other watchers, so its
    // signals must stop reaching this object.
    if (m_controller) {
        disconnect(m_controller.get(), nullptr, this, nullptr);
    }
}

void LibraryFeed::componentComplete()
{
    m_complete = true;
    // A library set explicitly takes precedence; the context property is read only when none was
    // given.
    if (!m_library) {
        if (QQmlContext* context = qmlContext(this)) {
            setLibrary(qobject_cast<LibraryViewModel*>(
                context->contextProperty(QStringLiteral("library")).value<QObject*>()));
        }
    }
    rewatch();
}

void LibraryFeed::setLibrary(LibraryViewModel* library)
{
    if (library == m_library) {
        return;
    }
    if (m_library) {
        disconnect(m_library, nullptr, this, nullptr);
    }
    m_library = library;
    if (m_library) {
        // The controllers may arrive after the view (the graph is bound once start-up is done).
        connect(m_library, &LibraryViewModel::controllersChanged, this, &LibraryFeed::rewatch);
    }
    emit libraryChanged();
    rewatch();
}

void LibraryFeed::setCategory(const QString& category)
{
    std::optional<QString> next;
    // An empty string maps to no category, so clearing an already unset category changes nothing
    // and emits nothing.
    if (!category.isEmpty()) {
        next = category;
    }
    if (next == m_key.category) {
        return;
    }
    m_key.category = next;
    emit keyChanged();
    rewatch();
}

void LibraryFeed::setCollectionId(qint64 id)
{
    std::optional<qint64> next;
    // Any negative id means no collection; -1 and -5 both clear it.
    if (id >= 0) {
        next = id;
    }
    if (next == m_key.collectionId) {
        return;
    }
    m_key.collectionId = next;
    emit keyChanged();
    rewatch();
}

void LibraryFeed::setFavoritesOnly(bool favoritesOnly)
{
    if (favoritesOnly == m_key.favoritesOnly) {
        return;
    }
    m_key.favoritesOnly = favoritesOnly;
    emit keyChanged();
    rewatch();
}

void LibraryFeed::loadMore()
{
    if (m_controller) {
        m_controller->loadMore();
    }
}

void LibraryFeed::refresh()
{
    if (m_controller) {
        m_controller->refresh();
    }
}

void LibraryFeed::rewatch()
{
    if (!m_complete) {
        return; // the key is complete only once every property is set
    }
    LibraryControllers* controllers = m_library ? m_library->controllers() : nullptr;
    if (m_controller) {
        // The held controller is kept only when the key is unchanged and the controllers still
        // hand out this same instance. A different LibraryControllers, or a replaced controller,
        // forces a new watch.
        if (controllers && m_controller->key() == m_key &&
            controllers->find(m_key) == m_controller) {
            return;
        }
        disconnect(m_controller.get(), nullptr, this, nullptr);
    }
    // Watch the new key before letting go of the old one, so that a controller both share
    // survives the switch.
    std::shared_ptr<LibraryController> next = controllers ? controllers->watch(m_key) : nullptr;
    m_controller = std::move(next);
    if (m_controller) {
        connect(m_controller.get(), &LibraryController::stateChanged, this, &LibraryFeed::apply);
        connect(m_controller.get(), &LibraryController::busyChanged, this,
                &LibraryFeed::busyChanged);
    }
    apply();
    emit busyChanged();
}

void LibraryFeed::apply()
{
    // With no controller the state falls back to a default LibraryState, which also empties the
    // items model.
    m_state = m_controller ? m_controller->state() : LibraryState();
    m_items->setItems(m_state.items);
    emit stateChanged();
}
