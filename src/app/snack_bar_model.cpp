/*
 * Shows one message at a time: each show() restarts the single-shot timer, so the newest text gets
 * the full shownMs, and the timeout calls dismiss().
 */
#include "app/snack_bar_model.h"

SnackBarModel::SnackBarModel(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(shownMs);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarModel::dismiss);
}

void SnackBarModel::show(const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    m_text = text;
    m_visible = true;
    m_timer.start();
    emit changed();
}

void SnackBarModel::dismiss()
{
    m_timer.stop();
    // A second dismiss emits nothing.
    if (m_visible) {
        m_visible = false;
        emit changed();
    }
}
