#pragma once

#include "data/db/sql_statement.h"

#include <QString>

#include <memory>

struct sqlite3;

// Owns the application's single SQLite connection: creates the folder and file, applies the
// pragmas, creates or migrates the schema (user_version 3), checkpoints and closes.
class AppDatabase {
public:
    static constexpr int currentVersion = 3;

    // Throws DatabaseError when the folder or file cannot be created or opened, or a
    // migration statement fails.
    static std::unique_ptr<AppDatabase> open(const QString& folder);

    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;
    ~AppDatabase();

    // Truncates the write-ahead log; never fails towards the caller.
    void checkpoint() noexcept;
    // Checkpoint, then close. A second call does nothing.
    void dispose() noexcept;
    bool isOpen() const { return m_db != nullptr; }

    SqlStatement prepare(const QString& sql) const;
    // Runs one statement without parameters to completion.
    void execute(const QString& sql) const;
    // Runs a single-value query ("PRAGMA user_version;") and returns its first column.
    qint64 queryInt(const QString& sql) const;
    qint64 lastInsertRowId() const;
    int changes() const;

    QString filePath() const { return m_filePath; }
    sqlite3* handle() const { return m_db; }

private:
    AppDatabase(sqlite3* db, QString filePath);

    void migrate();
    void createVersion1Schema();
    void migrateToVersion2();
    void createFullTextIndex();
    void createSearchPreferences();
    void _addColumnIfMissing(const QString& column, const QString& declaration);

    sqlite3* m_db = nullptr;
    QString m_filePath;
};
