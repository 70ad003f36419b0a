/*
 * Runs one PowerShell process per image with an embedded script that decodes the image through the
 * Windows runtime, recognises it with the engine for the user's profile languages (falling back to
 * en-US) and prints one line per recognised text line. The script is written once into the support
 * folder and its path cached for later calls. recognize() maps each outcome to a Result: empty
 * text for missing files and for the script's own failures, errors for unwritable scripts, failed
 * starts, timeouts and crashes.
 */
#include "services/ocr/windows_ocr_service.h"

#include "services/ocr/recognition_time_limit.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <QCoroProcess>

namespace {

// Starting takes milliseconds; a missing program fails at once.
constexpr std::chrono::milliseconds kStartLimit{10'000};

// Written byte for byte as UTF-8 without a byte-order mark, each line ending with a line feed.
constexpr char kScript[] = R"ps(param([Parameter(Mandatory=$true)][string]$ImagePath)
$ErrorActionPreference = 'Stop'
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8

Add-Type -AssemblyName System.Runtime.WindowsRuntime
$asTaskGeneric = ([System.WindowsRuntimeSystemExtensions].GetMethods() | Where-Object {
  $_.Name -eq 'AsTask' -and $_.GetParameters().Count -eq 1 -and
  $_.GetParameters()[0].ParameterType.Name -eq 'IAsyncOperation`1'
})[0]

function Await($WinRtTask, $ResultType) {
  $asTask = $asTaskGeneric.MakeGenericMethod($ResultType)
  $netTask = $asTask.Invoke($null, @($WinRtTask))
  $netTask.Wait(-1) | Out-Null
  $netTask.Result
}

[Windows.Storage.StorageFile, Windows.Storage, ContentType=WindowsRuntime] | Out-Null
[Windows.Media.Ocr.OcrEngine, Windows.Foundation, ContentType=WindowsRuntime] | Out-Null
[Windows.Graphics.Imaging.BitmapDecoder, Windows.Graphics.Imaging, ContentType=WindowsRuntime] | Out-Null

$file    = Await ([Windows.Storage.StorageFile]::GetFileFromPathAsync($ImagePath)) ([Windows.Storage.StorageFile])
$stream  = Await ($file.OpenAsync([Windows.Storage.FileAccessMode]::Read)) ([Windows.Storage.Streams.IRandomAccessStream])
$decoder = Await ([Windows.Graphics.Imaging.BitmapDecoder]::CreateAsync($stream)) ([Windows.Graphics.Imaging.BitmapDecoder])
$bitmap  = Await ($decoder.GetSoftwareBitmapAsync()) ([Windows.Graphics.Imaging.SoftwareBitmap])

$engine = [Windows.Media.Ocr.OcrEngine]::TryCreateFromUserProfileLanguages()
if ($null -eq $engine) { $engine = [Windows.Media.Ocr.OcrEngine]::TryCreateFromLanguage([Windows.Globalization.Language]::new('en-US')) }
if ($null -eq $engine) { exit 2 }

$result = Await ($engine.RecognizeAsync($bitmap)) ([Windows.Media.Ocr.OcrResult])
foreach ($line in $result.Lines) { [Console]::WriteLine($line.Text) }
)ps";

} // namespace

WindowsOcrService::WindowsOcrService(QString supportDirectory, QString program,
                                     std::chrono::milliseconds timeout)
    : m_supportDirectory(std::move(supportDirectory))
    , m_program(std::move(program))
    , m_timeout(timeout)
{
}

QByteArray WindowsOcrService::scriptText()
{
    // sizeof counts the raw literal's terminating NUL, which is dropped here.
    return QByteArray(kScript, sizeof kScript - 1);
}

QString WindowsOcrService::_ensureScript()
{
    // Once written, the path is reused for the life of this object; a failed write leaves
    // m_scriptPath empty, so the next call tries again.
    if (!m_scriptPath.isEmpty())
        return m_scriptPath;
    if (m_supportDirectory.isEmpty() || !QDir().mkpath(m_supportDirectory))
        return {};
    const QString path = QDir(m_supportDirectory).filePath(QString::fromLatin1(scriptFileName()));
    // QSaveFile writes to a temporary file and renames it on commit, so an interrupted write does
    // not leave a partial script at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray text = scriptText();
    // A short write or a failed commit discards the temporary file and returns empty, which
    // recognize() turns into an error.
    if (file.write(text) != text.size() || !file.commit())
        return {};
    m_scriptPath = path;
    return m_scriptPath;
}

QCoro::Task<Result<QString>> WindowsOcrService::recognize(QString imagePath)
{
    using Outcome = Result<QString>;
    const QFileInfo image(imagePath);
    if (imagePath.isEmpty() || !image.exists()) {
        co_return QString();
    }
    if (!image.isFile()) {
        // A directory or device gets an Io error here, while the Tesseract service reports the
        // same case as External.
        co_return Outcome::failure(ErrorKind::Io, QStringLiteral("not a regular file"));
    }
    const QString script = _ensureScript();
    if (script.isEmpty()) {
        co_return Outcome::failure(ErrorKind::External,
                                   QStringLiteral("the recognition script could not be written"));
    }
    const std::chrono::milliseconds limit = RecognitionTimeLimit::forImage(m_timeout, imagePath);

    QProcess process;
    // Standard input is the null device, so a script that reads input sees end of file instead of
    // blocking.
    process.setStandardInputFile(QProcess::nullDevice());
    // Each value is its own argument: no shell, no quoting, no splitting of the paths.
    const QStringList arguments{
        "-STA",  "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
        "-File", script,       "-ImagePath",      imagePath};
    const QString program = m_program;
    // The start wait is capped at the shorter of the image limit and kStartLimit: a 5 s limit
    // allows 5 s to start, the default 30 s at most 10.
    const bool started = co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly,
                                                       std::min(limit, kStartLimit));
    if (!started) {
        co_return Outcome::failure(
            ErrorKind::External,
            QStringLiteral("%1 could not be started: %2").arg(m_program, process.errorString()));
    }
    // The full limit counts from the moment the process has started, so the whole call can take
    // the start wait plus the limit.
    if (!co_await qCoro(process).waitForFinished(limit)) {
        // Stop waiting, and do not leave it running.
        process.kill();
        // Waits up to ten seconds for the killed process to end before the QProcess on this frame
        // is destroyed.
        co_await qCoro(process).waitForFinished(kStartLimit);
        co_return Outcome::failure(ErrorKind::Timeout, RecognitionTimeLimit::exceeded(limit));
    }
    // A crash or kill is an error, so the image is tried again later instead of being stored
    // without text.
    if (process.exitStatus() != QProcess::NormalExit) {
        co_return Outcome::failure(ErrorKind::External,
                                   QStringLiteral("%1 stopped unexpectedly").arg(m_program));
    }
    // The script's own failures (no recognition language, an image it cannot decode) would
    // fail the same way every time: the image has no text.
    if (process.exitCode() != 0) {
        co_return QString();
    }
    // Each recognised line ends in a line feed; trimming drops the last one and any surrounding
    // whitespace but keeps the inner line breaks.
    co_return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
