#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The update banner's state: the newer version found by the update check (`updateInfoProvider`)
// and whether the user dismissed it this run (`updateBannerDismissedProvider`).
class UpdateBannerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool dismissed READ dismissed NOTIFY changed)

public:
    struct Info {
        QString version;
        QString notes;
        QString windows; // the absolute download address
    };

    explicit UpdateBannerModel(QObject* parent = nullptr);

    bool visible() const { return m_info.has_value() && !m_dismissed; }
    QString version() const { return m_info ? m_info->version : QString(); }
    QString notes() const { return m_info ? m_info->notes : QString(); }
    QString title() const;
    bool dismissed() const { return m_dismissed; }

    void setInfo(std::optional<Info> info);
    void setDismissed(bool dismissed);
    // How a download address is opened (the desktop's browser by default).
    void setUrlOpener(std::function<void(const QUrl&)> opener);

    Q_INVOKABLE void setUpdate(const QString& version, const QString& notes,
                               const QString& windows);

public slots:
    // Opens the download address; the banner stays. Only web addresses are opened.
    void download();
    void dismiss();

signals:
    void changed();
    void dismissedChanged(bool dismissed);

private:
    std::optional<Info> m_info;
    bool m_dismissed = false;
    std::function<void(const QUrl&)> m_opener;
};
