#pragma once

#include "services/ocr/ocr_service.h"

#include <QString>

#include <chrono>

// Recognition with the OCR engine that Windows provides, through a PowerShell script written into
// the application-support folder on first use and run once per image. The time limit grows with
// the image's pixel count (RecognitionTimeLimit).
class WindowsOcrService final : public OcrService {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};

    // `program` and `timeout` are replaceable so the command line can be checked with a stand-in.
    explicit WindowsOcrService(QString supportDirectory, QString program = "powershell.exe",
                               std::chrono::milliseconds timeout = kDefaultTimeout);

    QCoro::Task<Result<QString>> recognize(QString imagePath) override;

    static const char* scriptFileName() { return "lorimek_ocr.ps1"; }
    // The script text, UTF-8, each line ending with a line feed.
    static QByteArray scriptText();

private:
    // The script's path, written once per run; empty when it could not be written.
    QString _ensureScript();

    QString m_supportDirectory;
    QString m_program;
    std::chrono::milliseconds m_timeout;
    QString m_scriptPath;
};
