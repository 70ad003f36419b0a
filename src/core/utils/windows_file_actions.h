#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The command lines of the Windows desktop actions, as pure functions: every value is one
// argument of a program started without a command interpreter.
class WindowsFileActions {
public:
    // explorer.exe's single argument that opens the file's folder with the file selected.
    static QStringList revealArguments(const QString& path);

    // The path inside a PowerShell single-quoted string: every character PowerShell takes for a
    // single quote (', U+2018, U+2019, U+201A, U+201B) doubled, nothing else changed.
    static QString escapeSingleQuoted(const QString& path);
    // The script that puts the image of `path` on the clipboard as a bitmap.
    static QString copyImageScript(const QString& path);
    // A script for -EncodedCommand: UTF-16 little-endian without byte-order mark, as Base64.
    static QByteArray encodeCommand(const QString& script);
    // powershell's four arguments: -NoProfile -Sta -EncodedCommand <Base64 of the script>.
    static QStringList copyImageArguments(const QString& path);
};
