#pragma once

#include "data/models/index_status.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class SqlStatement;

// One row of `screenshots` as the interface and the search see it. Immutable: the `with…`
// functions return a modified copy. Two records are equal when their ids are equal.
class Screenshot {
public:
    Screenshot() = default;

    // Reads the current row of a statement that selected the `screenshots` columns (SELECT * or
    // s.*). Missing or NULL optional columns take their defaults; never throws on bad tags.
    static Screenshot fromRow(const SqlStatement& row);

    // Reads row after row of one statement as fromRow does, finding the columns once.
    class Reader {
    public:
        explicit Reader(const SqlStatement& statement);
        // The statement's current row.
        Screenshot read() const;

    private:
        enum Field {
            Id,
            Path,
            FileName,
            Folder,
            ContentHash,
            TakenAt,
            OcrText,
            Title,
            Summary,
            Tags,
            Category,
            SourceApp,
            Width,
            Height,
            IsFavorite,
            Status,
            FieldCount
        };
        const SqlStatement& m_statement;
        int m_index[FieldCount];
    };

    // Decodes a stored tag list: anything but a JSON array of strings gives no tags.
    static QStringList decodeTags(const QString& json);
    static QStringList decodeTags(QByteArrayView json);

    qint64 id() const { return m_id; }
    const QString& path() const { return m_path; }
    const QString& fileName() const { return m_fileName; }
    const QString& folder() const { return m_folder; }
    const QString& contentHash() const { return m_contentHash; }
    // Local date-time of the capture (milliseconds since the epoch in the database); invalid when
    // never set. Made on each call: the local offset costs a look at the system's time zone,
    // which a search's hundreds of candidates mostly never need.
    QDateTime takenAt() const
    {
        return m_hasTakenAt ? QDateTime::fromMSecsSinceEpoch(m_takenAtMs) : QDateTime();
    }
    const QString& ocrText() const { return m_ocrText; }
    const QString& title() const { return m_title; }
    const QString& summary() const { return m_summary; }
    const QStringList& tags() const { return m_tags; }
    const QString& category() const { return m_category; }
    const QString& sourceApp() const { return m_sourceApp; }
    qint64 width() const { return m_width; }
    qint64 height() const { return m_height; }
    bool isFavorite() const { return m_isFavorite; }
    IndexStatus status() const { return m_status; }

    // width / height clamped to 0.55..2.1 when both are known, otherwise 0.8.
    double aspectRatio() const;

    Screenshot withId(qint64 id) const;
    Screenshot withPath(const QString& path) const;
    Screenshot withFileName(const QString& fileName) const;
    Screenshot withFolder(const QString& folder) const;
    Screenshot withContentHash(const QString& contentHash) const;
    Screenshot withTakenAt(const QDateTime& takenAt) const;
    Screenshot withOcrText(const QString& ocrText) const;
    Screenshot withTitle(const QString& title) const;
    Screenshot withSummary(const QString& summary) const;
    Screenshot withTags(const QStringList& tags) const;
    Screenshot withCategory(const QString& category) const;
    Screenshot withSourceApp(const QString& sourceApp) const;
    Screenshot withWidth(qint64 width) const;
    Screenshot withHeight(qint64 height) const;
    Screenshot withFavorite(bool isFavorite) const;
    Screenshot withStatus(IndexStatus status) const;

    friend bool operator==(const Screenshot& a, const Screenshot& b) { return a.m_id == b.m_id; }

private:
    qint64 m_id = 0;
    QString m_path;
    QString m_fileName;
    QString m_folder;
    QString m_contentHash;
    qint64 m_takenAtMs = 0;
    bool m_hasTakenAt = false;
    QString m_ocrText;
    QString m_title;
    QString m_summary;
    QStringList m_tags;
    QString m_category;
    QString m_sourceApp;
    qint64 m_width = 0;
    qint64 m_height = 0;
    bool m_isFavorite = false;
    IndexStatus m_status = IndexStatus::pending;
};
