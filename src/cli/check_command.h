#pragma once

#include "core/utils/result.h"
#include "data/models/screenshot_records.h"

#include <QStringList>
#include <QTextStream>

class AppCore;

// lorimek-cli check [--repair] [--json]: verifies the database file and the full-text index, and
// lists screenshots stuck in processing, screenshots whose indexing failed (their text is
// missing) and screenshots whose file is gone. --repair rebuilds what can be rebuilt (the
// full-text index, the ordinary indexes) and requeues the stuck and failed screenshots; files
// that are gone are only reported, since their folder may just be offline.
class CheckCommand {
public:
    CheckCommand(AppCore& core, QTextStream& out, QTextStream& err);

    // 0 when everything is in order, kExitProblems when something is (still) wrong.
    int run(const QStringList& arguments);

private:
    struct Findings {
        qint64 screenshots = 0;
        qint64 pending = 0;
        QStringList integrity;
        QString fullText;
        QList<ScreenshotPath> processing;
        QList<ScreenshotPath> failed;
        QStringList missingFiles;

        int problems() const;
    };

    Result<Findings> inspect() const;
    Result<QStringList> repair(const Findings& findings);
    int failure(const Error& error);
    void printText(const Findings& findings, const QStringList& repairs, bool repaired);
    void printJson(const Findings& findings, const QStringList& repairs);

    AppCore& m_core;
    QTextStream& m_out;
    QTextStream& m_err;
};
