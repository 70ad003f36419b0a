#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWindow;
class SearchBarModel;
class ShellModel;

// What the user types into the window before its screens are ready (while the library is still
// being opened): kept, and handed to the search field once the shell shows, so that typing at
// once after the window appears loses nothing.
class TypeAhead : public QObject {
    Q_OBJECT
public:
    TypeAhead(SearchBarModel& search, ShellModel& shell, QObject* parent = nullptr);

    // Keeps the key presses `window` receives until stop().
    void watch(QWindow& window);
    // Keys go where the keyboard focus is again (a sign-in page shows, or start-up failed). The
    // shell's first showing stops the watch too and takes what was kept into its search field.
    void stop();
    bool watching() const { return !m_window.isNull(); }
    QString text() const { return m_text; }

    // One key press applied to the kept text: printable text is added, Backspace takes the last
    // character back, Esc clears; with Ctrl, Alt or Meta held only Ctrl+K (the search shortcut)
    // counts. Returns whether the key was for the search.
    static bool apply(QString& text, bool& wantsSearch, int key, int modifiers,
                      const QString& keyText);

signals:
    // The first key press kept.
    void keptFirstKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handOver();

    SearchBarModel& m_search;
    ShellModel& m_shell;
    QPointer<QWindow> m_window;
    QString m_text;
    bool m_wantsSearch = false;
    bool m_keptAny = false;
};
