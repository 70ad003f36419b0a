/*
 * Turns SIGINT into the interrupted signal through a self-pipe. The handler only writes one byte
 * to a non-blocking pipe. A socket notifier on the read end runs drain on the event loop, which
 * empties the pipe and then emits.
 */
#include "platform/interrupt_signal.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Shared by all instances; the first constructor creates it and nothing here closes it.
int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // If the pipe is full the byte is dropped, but one unread byte is already enough to wake
    // drain.
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}
} // namespace
#endif

InterruptSignal::InterruptSignal(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptSignal::drain);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
#endif
}

InterruptSignal::~InterruptSignal()
{
#ifdef Q_OS_UNIX
    signal(SIGINT, SIG_DFL);
#endif
}

void InterruptSignal::drain()
{
#ifdef Q_OS_UNIX
    char buffer[16];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    emit interrupted();
#endif
}
