#pragma once

#include "core/utils/result.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

// One lorimek-ocr process and its conversation: started on the first request and kept running with
// the model loaded, one request at a time. A request that passes its time limit, or a helper that
// dies or answers nonsense, fails that request and ends the process; the next request starts a
// fresh one. The failure says which of these happened.
class OcrHelperProcess : public QObject {
    Q_OBJECT
public:
    explicit OcrHelperProcess(QString program, QObject* parent = nullptr);
    // A request still waiting resumes later with a failure.
    ~OcrHelperProcess() override;

    // The recognised text (empty when the image has none), or why there is none.
    QCoro::Task<Result<QString>> request(QString imagePath, std::chrono::milliseconds timeout);

    // Process id of the running helper, 0 when none runs.
    qint64 processId() const;

private:
    struct WakeAwaiter;

    void _start();
    void _discard();
    // Takes one complete answer off the buffer; `broken` when the bytes make no sense.
    std::optional<QByteArray> _takeAnswer(bool& broken);
    // Resumes the request waiting for the process (output, start, exit, or its time running out).
    void _wake();

    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
    std::coroutine_handle<> m_sleeping;
    QTimer m_wakeTimer;
};
