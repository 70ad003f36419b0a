/*
 * Buffers the key presses a window receives before the shell is ready, then hands them to the
 * search field when the shell shows. watch installs an event filter on the window. eventFilter
 * feeds each key press to apply, which edits the kept text, marks whether the search was asked
 * for, and swallows the keys it used. The queued ShellModel::shown connection runs handOver.
 * handOver removes the filter and, if the search was wanted, appends the kept text to the field
 * and focuses it.
 */
#include "app/type_ahead.h"

#include "app/search_bar_model.h"
#include "app/shell_model.h"

#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <utility>

TypeAhead::TypeAhead(SearchBarModel& search, ShellModel& shell, QObject* parent)
    : QObject(parent)
    , m_search(search)
    , m_shell(shell)
{
    // Queued: the shell has finished building (its search field included) when this runs.
    connect(&m_shell, &ShellModel::shown, this, &TypeAhead::handOver, Qt::QueuedConnection);
}

void TypeAhead::watch(QWindow& window)
{
    // Only one window is watched at a time; stopping first removes the filter from any earlier
    // window.
    stop();
    m_window = &window;
    window.installEventFilter(this);
}

void TypeAhead::stop()
{
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window.clear();
}

bool TypeAhead::apply(QString& text, bool& wantsSearch, int key, int modifiers,
                      const QString& keyText)
{
    // Shift and Keypad are masked out so that shifted characters and keypad digits still count as
    // plain typing. For example, Shift+A with key text "A" is added.
    const auto mods = Qt::KeyboardModifiers(modifiers) & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::ControlModifier && key == Qt::Key_K) {
        wantsSearch = true;
        return true;
    }
    // Alt, Meta, or Ctrl with any key other than K leaves the key to the window.
    if (mods != Qt::NoModifier) {
        return false;
    }
    if (key == Qt::Key_Backspace) {
        text.chop(1);
        return true;
    }
    if (key == Qt::Key_Escape) {
        text.clear();
        return true;
    }
    // Empty key text (arrows, function keys) and any non-printable character reject the key.
    const bool printable = !keyText.isEmpty() && std::all_of(keyText.begin(), keyText.end(),
                                                             [](QChar c) { return c.isPrint(); });
    if (!printable) {
        return false;
    }
    text += keyText;
    wantsSearch = true;
    return true;
}

bool TypeAhead::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses sent to the watched window are examined; everything else takes the default
    // path.
    if (watched != m_window || event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!apply(m_text, m_wantsSearch, key->key(), int(key->modifiers()), key->text())) {
        // Returning false lets keys that apply did not use reach the window as usual.
        return false;
    }
    // m_keptAny is never reset, so keptFirstKey fires at most once for the life of this object.
    if (!m_keptAny) {
        m_keptAny = true;
        emit keptFirstKey();
    }
    return true;
}

void TypeAhead::handOver()
{
    // Stops the watch on every showing, so later keys go to wherever the keyboard focus is. On a
    // later showing m_wantsSearch is already false, so nothing more happens.
    stop();
    if (!m_wantsSearch) {
        return;
    }
    m_wantsSearch = false;
    if (!m_text.isEmpty()) {
        // The kept text is appended to what the field already holds, and std::exchange empties
        // m_text in the same step.
        m_search.edit(m_search.text() + std::exchange(m_text, QString()));
    }
    m_shell.focusSearch();
}
