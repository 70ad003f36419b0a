/*
 * Builds the argument lists for the Windows reveal and copy-image actions, each value one
 * argument. copyImageArguments puts the path into a single-quoted PowerShell string through
 * escapeSingleQuoted, then passes the script through encodeCommand, so PowerShell receives it as
 * Base64 instead of parsing it from the command line.
 */
#include "core/utils/windows_file_actions.h"

QStringList WindowsFileActions::revealArguments(const QString& path)
{
    // The switch and the path form a single argument.
    return {QStringLiteral("/select,") + path};
}

QString WindowsFileActions::escapeSingleQuoted(const QString& path)
{
    QString escaped;
    escaped.reserve(path.size() + 8);
    for (const QChar c : path) {
        escaped.append(c);
        switch (c.unicode()) {
        // Each quote character is written twice: O'Brien becomes O''Brien.
        case 0x0027:
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
            escaped.append(c);
            break;
        default:
            break;
        }
    }
    return escaped;
}

QString WindowsFileActions::copyImageScript(const QString& path)
{
    return QStringLiteral("Add-Type -AssemblyName System.Windows.Forms,System.Drawing; "
                          "$img=[System.Drawing.Image]::FromFile('") +
           escapeSingleQuoted(path) +
           QStringLiteral("'); [System.Windows.Forms.Clipboard]::SetImage($img); $img.Dispose()");
}

QByteArray WindowsFileActions::encodeCommand(const QString& script)
{
    QByteArray bytes;
    bytes.reserve(script.size() * 2);
    for (const QChar c : script) {
        // Low byte first: 'A' (0x0041) gives bytes 41 00; each surrogate half is one unit.
        const char16_t unit = c.unicode();
        bytes.append(char(unit & 0xff));
        bytes.append(char(unit >> 8));
    }
    return bytes.toBase64();
}

QStringList WindowsFileActions::copyImageArguments(const QString& path)
{
    // -Sta because the Windows Forms clipboard needs a single-threaded apartment.
    return {QStringLiteral("-NoProfile"), QStringLiteral("-Sta"), QStringLiteral("-EncodedCommand"),
            QString::fromLatin1(encodeCommand(copyImageScript(path)))};
}
