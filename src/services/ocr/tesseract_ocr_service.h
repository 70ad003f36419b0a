#pragma once

#include "services/ocr/ocr_service.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

// Recognition with Tesseract in the helper process lorimek-ocr, started on first use and kept
// running with the model loaded. One image at a time; callers queue. A request that passes the
// time limit, or a helper that dies, costs that image its text and the helper is started afresh.
class TesseractOcrService final : public QObject, public OcrService {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

    // An empty `helperPath` means defaultHelperPath().
    explicit TesseractOcrService(QString helperPath = {},
                                 std::chrono::milliseconds timeout = kDefaultTimeout,
                                 QObject* parent = nullptr);
    ~TesseractOcrService() override;

    QCoro::Task<QString> recognize(QString imagePath) override;

    // $LORIMEK_OCR_HELPER when set, otherwise lorimek-ocr next to the running executable.
    static QString defaultHelperPath();

    // Process id of the running helper, 0 when none runs.
    qint64 helperProcessId() const;

private:
    struct TurnAwaiter;
    struct WakeAwaiter;

    QCoro::Task<QString> _recognizeNow(QString imagePath);
    bool _ensureHelper();
    void _discardHelper();
    // Takes one complete answer off the buffer; `broken` when the bytes make no sense.
    std::optional<QByteArray> _takeAnswer(bool& broken);
    // Hands the helper to the next caller in line.
    void _release();
    // Resumes the request waiting for the helper (output, exit, or its time running out).
    void _wake();

    QString m_helperPath;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QProcess> m_helper;
    QByteArray m_buffer;
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
    std::coroutine_handle<> m_sleeping;
    QTimer m_wakeTimer;
};
