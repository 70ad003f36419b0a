#pragma once

#include "data/db/sql_statement.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

// Owns the application's single SQLite connection: creates the folder and file, applies the
// pragmas, creates or migrates the schema (user_version 3), checkpoints and closes.
class AppDatabase {
public:
    static constexpr int currentVersion = 3;
    // How long a statement waits for another process's lock before it fails (and is tried once
    // more, see SqlStatement::next).
    static constexpr int busyTimeoutMs = 5000;

    // Throws DatabaseError when the folder or file cannot be created or opened, or a migration
    // step fails (the step is rolled back whole). A library of a newer schema is refused with
    // Kind::NewerSchema before anything is written to it.
    static std::unique_ptr<AppDatabase> open(const QString& folder);

    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;
    ~AppDatabase();

    // Moves with every write on this connection (committed or not) and every commit of another
    // connection, such as another process indexing into the same library. Throws DatabaseError
    // when closed.
    struct Revision {
        qint64 changes = 0;
        qint64 dataVersion = 0;
        bool operator==(const Revision&) const = default;
    };
    Revision revision() const;

    // Truncates the write-ahead log; never fails towards the caller.
    void checkpoint() noexcept;
    // One slice of merging the full-text index into a single segment, about `pages` pages written,
    // without waiting for another process's lock. A word or prefix is looked up in every segment
    // of the index, and a large library holds two dozen or so: merged, the rows of eight prefixes
    // are gathered in 55-85 % of the time (100,000 and 1,000,000 screenshots). A merge starts only
    // when the largest segment holds less than compactShare of the index, so a growing library
    // is rewritten whole only after it grew by a fifth or so. True while a merge is under way;
    // never fails towards the caller.
    bool compactFullTextIndex(int pages = compactionPages) noexcept;
    static constexpr int compactionPages = 250;
    static constexpr double compactShare = 0.8;
    // Checkpoint, then close. A second call does nothing.
    void dispose() noexcept;
    bool isOpen() const { return m_db != nullptr; }
    // Replaces busyTimeoutMs for this connection (tests shorten it).
    void setBusyTimeout(std::chrono::milliseconds timeout);

    SqlStatement prepare(const QString& sql) const;
    // Runs one statement without parameters to completion.
    void execute(const QString& sql) const;
    // Runs a single-value query ("PRAGMA user_version;") and returns its first column.
    qint64 queryInt(const QString& sql) const;
    qint64 lastInsertRowId() const;
    int changes() const;

    // --- Maintenance (lorimek-cli check) ---

    // SQLite's integrity_check: its findings, empty when the file is sound.
    QStringList integrityProblems() const;
    // The full-text index compared with its content table: empty when they agree, otherwise
    // the engine's complaint.
    QString fullTextIndexProblem() const;
    // Builds the full-text index anew from the content table, in one transaction.
    void rebuildFullTextIndex() const;
    // Rebuilds every ordinary index from its table (what integrity_check reports as missing or
    // extra index entries).
    void rebuildIndexes() const;

    QString filePath() const { return m_filePath; }
    sqlite3* handle() const { return m_db; }

private:
    AppDatabase(sqlite3* db, QString filePath);

    void migrate();
    // Runs `step` and records `version` in one transaction, unless the library is there already.
    void migrateStep(int version, const std::function<void()>& step);
    void narrowFullTextUpdateTrigger();
    void createMissingDimensionsIndex();
    void createVersion1Schema();
    void migrateToVersion2();
    void createFullTextIndex();
    void createSearchPreferences();
    void _addColumnIfMissing(const QString& column, const QString& declaration);

    // Whether the full-text index's segments call for a merge (see compactFullTextIndex).
    bool fullTextIndexIsScattered() const;

    sqlite3* m_db = nullptr;
    bool m_compacting = false;
    // The library as last looked at for a merge: nothing to look at again until it changed.
    std::optional<Revision> m_compactionChecked;
    QString m_filePath;
    int m_busyTimeoutMs = busyTimeoutMs;
};
