#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>

// Reads the text in an image. recognize() never throws: an image without readable text, or any
// failure on the way, gives the empty string.
class OcrService {
public:
    virtual ~OcrService() = default;
    virtual QCoro::Task<QString> recognize(QString imagePath) = 0;
};

// The recognition engine of the platform the program runs on: the Windows runtime through a
// PowerShell script kept in `supportDirectory` on Windows, Tesseract in a helper process elsewhere.
std::unique_ptr<OcrService> createPlatformOcrService(const QString& supportDirectory);
