#include "app/viewer_state.h"

ViewerEntry ViewerEntry::fromVariant(const QVariant& value) {
    const QVariantMap map = value.toMap();
    return {map.value(QStringLiteral("id")).toLongLong(),
            map.value(QStringLiteral("path")).toString(),
            map.value(QStringLiteral("title")).toString()};
}

QVariantMap ViewerEntry::toVariant() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("path"), path},
            {QStringLiteral("title"), title}};
}

QVariantMap ViewerState::selectedVariant() const {
    return m_selected ? m_selected->toVariant() : QVariantMap{};
}

QUrl ViewerState::imageSource() const {
    return m_selected && !m_selected->path.isEmpty() ? QUrl::fromLocalFile(m_selected->path)
                                                     : QUrl();
}

QString ViewerState::title() const {
    return m_selected ? m_selected->title : QString();
}

void ViewerState::open(QList<ViewerEntry> list, const ViewerEntry& entry) {
    setList(std::move(list));
    setSelected(entry);
}

void ViewerState::setList(QList<ViewerEntry> list) {
    m_list = std::move(list);
    emit listChanged();
}

void ViewerState::setSelected(std::optional<ViewerEntry> entry) {
    m_selected = std::move(entry);
    emit selectedChanged();
    if (m_selected) {
        emit opened(m_selected->id);
    }
}

void ViewerState::openFrom(const QVariantList& list, int index) {
    QList<ViewerEntry> entries;
    entries.reserve(list.size());
    for (const QVariant& item : list) {
        entries.append(ViewerEntry::fromVariant(item));
    }
    if (index < 0 || index >= entries.size()) {
        return;
    }
    const ViewerEntry entry = entries.at(index);
    open(std::move(entries), entry);
}

bool ViewerState::stepViewer(int delta) {
    if (!m_selected) {
        return false;
    }
    const qint64 id = m_selected->id;
    const auto it = std::find_if(m_list.cbegin(), m_list.cend(),
                                 [id](const ViewerEntry& e) { return e.id == id; });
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

void ViewerState::closeViewer() {
    if (!m_selected) {
        return;
    }
    m_selected.reset();
    emit selectedChanged();
}
