/*
 * Runs an external text-recognition helper as a child process and exchanges length-prefixed frames
 * with it. request() starts the helper when none is running and writes the image path as a decimal
 * byte count, a newline and the bytes. It then suspends in WakeAwaiter until the process starts,
 * writes, ends or the timer fires, and _takeAnswer parses the same framing back. Process signals
 * and the single-shot timer all lead to _wake, which resumes the sleeping request. A helper that
 * fails, answers badly or overruns is discarded, and a new one starts on the next request.
 */
#include "services/ocr/ocr_helper_process.h"

#include "services/ocr/recognition_time_limit.h"
#include "services/ocr/resume_later.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QProcessEnvironment>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <utility>

namespace {

// A header announcing a larger body marks the helper as broken.
constexpr qsizetype kMaxAnswerBytes = 64 * 1024 * 1024;
// Ten digits still fit a qint64; more than ten bytes without a newline can never form a valid
// header.
constexpr int kMaxHeaderDigits = 10;

Result<QString> failure(const QString& reason)
{
    return Result<QString>::failure(ErrorKind::External, reason);
}

// At least 1 ms, so an expired deadline still arms the timer for one last check instead of a zero
// or negative wait.
std::chrono::milliseconds remaining(const QDeadlineTimer& deadline)
{
    return std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
}

} // namespace

// Sleeps until the process starts, writes, ends, or `timeout` passes.
struct OcrHelperProcess::WakeAwaiter {
    OcrHelperProcess* helper;
    std::chrono::milliseconds timeout;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> sleeping)
    {
        helper->m_sleeping = sleeping;
        helper->m_wakeTimer.start(timeout);
    }
    void await_resume() const noexcept {}
};

OcrHelperProcess::OcrHelperProcess(QString program, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
{
    m_wakeTimer.setSingleShot(true);
    connect(&m_wakeTimer, &QTimer::timeout, this, &OcrHelperProcess::_wake);
}

OcrHelperProcess::~OcrHelperProcess()
{
    m_wakeTimer.stop();
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    // Wakes a request still suspended; the disconnect above keeps the dying process's signals from
    // calling _wake.
    resumeLater(std::exchange(m_sleeping, {}));
}

qint64 OcrHelperProcess::processId() const
{
    return m_process && m_process->state() == QProcess::Running ? m_process->processId() : 0;
}

QCoro::Task<Result<QString>> OcrHelperProcess::request(QString imagePath,
                                                       std::chrono::milliseconds timeout)
{
    // Checked after every suspension, because the helper may be destroyed while the request
    // sleeps.
    const QPointer<OcrHelperProcess> self(this);
    const QDeadlineTimer deadline(timeout);
    const QString stopped = QStringLiteral("text recognition was stopped");

    // Reuses a running helper across requests; a missing or ended one is replaced.
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        _start();
    }
    // Started without blocking the event loop: a missing helper fails within milliseconds.
    while (m_process->state() == QProcess::Starting && !deadline.hasExpired()) {
        co_await WakeAwaiter{this, remaining(deadline)};
        if (!self) {
            co_return failure(stopped);
        }
    }
    if (m_process->state() != QProcess::Running) {
        const QString reason = m_process->errorString();
        _discard();
        co_return failure(
            QStringLiteral("the text recognition helper could not be started: %1").arg(reason));
    }

    // Bytes left from an earlier exchange are dropped so they cannot be read as this answer. A
    // 12-byte encoded path goes out as "12\n" followed by those 12 bytes.
    m_buffer.clear();
    const QByteArray path = QFile::encodeName(imagePath);
    m_process->write(QByteArray::number(path.size()) + '\n' + path);

    for (;;) {
        // Reads before the first wait, so an answer already buffered is taken without sleeping.
        m_buffer += m_process->readAllStandardOutput();
        bool broken = false;
        if (const std::optional<QByteArray> answer = _takeAnswer(broken)) {
            co_return QString::fromUtf8(*answer).trimmed();
        }
        // A helper that talks nonsense, died or takes too long over this image is replaced on
        // the next request.
        if (broken) {
            _discard();
            co_return failure(
                QStringLiteral("the text recognition helper gave an unreadable answer"));
        }
        if (m_process->state() != QProcess::Running) {
            _discard();
            co_return failure(QStringLiteral("the text recognition helper stopped unexpectedly"));
        }
        if (deadline.hasExpired()) {
            _discard();
            co_return Result<QString>::failure(ErrorKind::Timeout,
                                               RecognitionTimeLimit::exceeded(timeout));
        }
        co_await WakeAwaiter{this, remaining(deadline)};
        if (!self) {
            co_return failure(stopped);
        }
    }
}

// Parses one frame from m_buffer: digits, a newline, then that many bytes. Returns nothing while
// the frame is incomplete, and sets `broken` when it can never be valid.
std::optional<QByteArray> OcrHelperProcess::_takeAnswer(bool& broken)
{
    broken = false;
    const qsizetype newline = m_buffer.indexOf('\n');
    if (newline < 0) {
        broken = m_buffer.size() > kMaxHeaderDigits;
        return std::nullopt;
    }
    const QByteArray header = m_buffer.left(newline);
    bool digitsOnly = !header.isEmpty() && header.size() <= kMaxHeaderDigits;
    for (const char c : header) {
        digitsOnly = digitsOnly && c >= '0' && c <= '9';
    }
    const qint64 length = digitsOnly ? header.toLongLong() : -1;
    if (length < 0 || length > kMaxAnswerBytes) {
        broken = true;
        return std::nullopt;
    }
    // The body is still arriving. Buffer "5\nhel" leaves 5 - 1 - 1 = 3 bytes after the newline,
    // fewer than 5, so this waits; "5\nhello" leaves 5 and is taken.
    if (m_buffer.size() - newline - 1 < length) {
        return std::nullopt;
    }
    QByteArray answer = m_buffer.mid(newline + 1, length);
    m_buffer.remove(0, newline + 1 + length);
    return answer;
}

void OcrHelperProcess::_start()
{
    // Keeps at most one helper: any previous one is killed and handed off first.
    _discard();
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // OpenMP reads this once at start-up; with its default Tesseract runs several times slower.
    environment.insert("OMP_THREAD_LIMIT", "1");
    process->setProcessEnvironment(environment);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setProgram(m_program);
#ifdef Q_OS_UNIX
    // Recognition is background work: where cores are short, the window and its thumbnails go
    // first. On idle cores it runs as fast as before.
    process->setChildProcessModifier([]() { [[maybe_unused]] const int niceness = ::nice(10); });
#endif
    // Every state change wakes the sleeping request, which then re-reads the state itself.
    connect(process.get(), &QProcess::started, this, &OcrHelperProcess::_wake);
    connect(process.get(), &QProcess::readyReadStandardOutput, this, &OcrHelperProcess::_wake);
    connect(process.get(), &QProcess::finished, this, &OcrHelperProcess::_wake);
    connect(process.get(), &QProcess::errorOccurred, this, &OcrHelperProcess::_wake);
    m_process = std::move(process);
    m_process->start(QIODevice::ReadWrite);
}

void OcrHelperProcess::_discard()
{
    m_buffer.clear();
    if (!m_process) {
        return;
    }
    // Ownership leaves m_process here, so a new helper can start while this one is still ending.
    QProcess* process = m_process.release();
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    process->kill();
    // Possibly inside one of its own signals: delete it once it has ended.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

// Stops the timer so a stale timeout cannot wake a later sleep, and empties the slot so the same
// handle is not handed over twice.
void OcrHelperProcess::_wake()
{
    m_wakeTimer.stop();
    resumeLater(std::exchange(m_sleeping, {}));
}
