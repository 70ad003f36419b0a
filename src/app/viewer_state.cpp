#include "app/viewer_state.h"

#include "providers/library_state.h"

void ViewerState::attach(SelectedScreenshotState& state)
{
    disconnect(m_stateConnection);
    m_state = &state;
    m_selected.reset();
    m_stateConnection = connect(&state, &SelectedScreenshotState::changed, this,
                                [this](const std::optional<Screenshot>&) { announce(); });
    emit selectedChanged();
}

std::optional<Screenshot> ViewerState::selected() const
{
    return m_state ? m_state->screenshot() : m_selected;
}

QVariantMap ViewerState::selectedVariant() const
{
    const auto shot = selected();
    if (!shot) {
        return {};
    }
    return {{QStringLiteral("id"), shot->id()},
            {QStringLiteral("path"), shot->path()},
            {QStringLiteral("title"), shot->title()}};
}

QUrl ViewerState::imageSource() const
{
    const auto shot = selected();
    return shot && !shot->path().isEmpty() ? QUrl::fromLocalFile(shot->path()) : QUrl();
}

QString ViewerState::title() const
{
    const auto shot = selected();
    return shot ? shot->title() : QString();
}

void ViewerState::open(QList<Screenshot> list, const Screenshot& screenshot)
{
    setList(std::move(list));
    setSelected(screenshot);
}

void ViewerState::setList(QList<Screenshot> list)
{
    m_list = std::move(list);
    emit listChanged();
}

void ViewerState::setSelected(std::optional<Screenshot> screenshot)
{
    if (m_state) {
        m_state->set(std::move(screenshot)); // announced through the state's signal
        return;
    }
    m_selected = std::move(screenshot);
    announce();
}

void ViewerState::announce()
{
    emit selectedChanged();
    if (const auto shot = selected()) {
        emit opened(shot->id());
    }
}

void ViewerState::openFrom(const QVariantList& list, int index)
{
    QList<Screenshot> shots;
    shots.reserve(list.size());
    for (const QVariant& item : list) {
        const QVariantMap map = item.toMap();
        shots.append(Screenshot()
                         .withId(map.value(QStringLiteral("id")).toLongLong())
                         .withPath(map.value(QStringLiteral("path")).toString())
                         .withTitle(map.value(QStringLiteral("title")).toString()));
    }
    if (index < 0 || index >= shots.size()) {
        return;
    }
    const Screenshot shot = shots.at(index);
    open(std::move(shots), shot);
}

bool ViewerState::stepViewer(int delta)
{
    const auto current = selected();
    if (!current) {
        return false;
    }
    const qint64 id = current->id();
    const auto it = std::find_if(m_list.cbegin(), m_list.cend(),
                                 [id](const Screenshot& s) { return s.id() == id; });
    if (it == m_list.cend()) {
        return false;
    }
    const qsizetype next = (it - m_list.cbegin()) + delta;
    if (next < 0 || next >= m_list.size()) {
        return false;
    }
    setSelected(m_list.at(next));
    return true;
}

void ViewerState::closeViewer()
{
    if (!isOpen()) {
        return;
    }
    setSelected(std::nullopt);
}
