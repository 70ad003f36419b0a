#include "services/ocr/windows_ocr_service.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <QCoroProcess>

namespace {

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
    return QByteArray(kScript, sizeof kScript - 1);
}

QString WindowsOcrService::_ensureScript()
{
    if (!m_scriptPath.isEmpty())
        return m_scriptPath;
    if (m_supportDirectory.isEmpty() || !QDir().mkpath(m_supportDirectory))
        return {};
    const QString path = QDir(m_supportDirectory).filePath(QString::fromLatin1(scriptFileName()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray text = scriptText();
    if (file.write(text) != text.size() || !file.commit())
        return {};
    m_scriptPath = path;
    return m_scriptPath;
}

QCoro::Task<QString> WindowsOcrService::recognize(QString imagePath)
{
    try {
        if (imagePath.isEmpty() || !QFileInfo::exists(imagePath))
            co_return QString();
        const QString script = _ensureScript();
        if (script.isEmpty())
            co_return QString();

        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        // Each value is its own argument: no shell, no quoting, no splitting of the paths.
        const QStringList arguments{
            "-STA",  "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
            "-File", script,       "-ImagePath",      imagePath};
        process.start(m_program, arguments, QIODevice::ReadOnly);
        // Starting takes milliseconds; this also returns at once when the program is missing.
        if (!process.waitForStarted(int(std::min<qint64>(m_timeout.count(), 10'000))))
            co_return QString();
        if (!co_await qCoro(process).waitForFinished(m_timeout)) {
            // Stop waiting, and do not leave it running.
            process.kill();
            process.waitForFinished(1000);
            co_return QString();
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            co_return QString();
        co_return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    } catch (...) {
        co_return QString();
    }
}
