/*
 * Picks the recognition engine by the running operating system: the Windows engine, given the
 * folder for its script, on Windows, and Tesseract helpers everywhere else.
 */
#include "services/ocr/ocr_service.h"

#include "services/ocr/tesseract_ocr_service.h"
#include "services/ocr/windows_ocr_service.h"

#include <QOperatingSystemVersion>

std::unique_ptr<OcrService> createPlatformOcrService(const QString& supportDirectory)
{
    if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
        return std::make_unique<WindowsOcrService>(supportDirectory);
    return std::make_unique<TesseractOcrService>();
}
