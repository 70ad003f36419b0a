/*
 * A value snapshot of indexing progress that Qt's meta-type system can carry and that compares
 * field by field. copyWith derives a new snapshot in which only the given fields are replaced.
 */
#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// The indexing pipeline's progress at one moment.
struct IndexingStatus {
    int queued = 0;
    int processedInSession = 0;
    int failedInSession = 0;
    std::optional<QString> currentFile;
    bool isPaused = false;

    IndexingStatus copyWith(std::optional<int> queued = std::nullopt,
                            std::optional<int> processedInSession = std::nullopt,
                            std::optional<int> failedInSession = std::nullopt,
                            std::optional<QString> currentFile = std::nullopt,
                            std::optional<bool> isPaused = std::nullopt,
                            bool clearCurrent = false) const
    {
        IndexingStatus copy = *this;
        copy.queued = queued.value_or(this->queued);
        copy.processedInSession = processedInSession.value_or(this->processedInSession);
        copy.failedInSession = failedInSession.value_or(this->failedInSession);
        // Because nullopt means keep, clearing currentFile needs clearCurrent, which wins over a
        // given file: a file of "a.png" together with clearCurrent true leaves none.
        copy.currentFile =
            clearCurrent ? std::nullopt : (currentFile ? currentFile : this->currentFile);
        copy.isPaused = isPaused.value_or(this->isPaused);
        return copy;
    }

    bool operator==(const IndexingStatus&) const = default;
};

Q_DECLARE_METATYPE(IndexingStatus)
