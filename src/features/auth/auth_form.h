#pragma once

#include "core/utils/result.h"
#include "features/profile/account_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

// The state of one visit to the sign-in page: the mode, the password-hidden flag, the busy flag,
// the error and notice messages and the field messages of the last submit. The page creates one
// and drops it when it goes away; a request that completes after that changes nothing. The
// field texts stay in the page and reach this object only for the one submit.
class AuthForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(AccountModel* account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(bool signUpMode READ signUpMode NOTIFY signUpModeChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY passwordHiddenChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY messagesChanged)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY messagesChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString title READ title NOTIFY signUpModeChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY signUpModeChanged)
    Q_PROPERTY(QString submitText READ submitText NOTIFY signUpModeChanged)
    Q_PROPERTY(QString footerQuestion READ footerQuestion NOTIFY signUpModeChanged)
    Q_PROPERTY(QString footerLink READ footerLink NOTIFY signUpModeChanged)

public:
    static inline const QString confirmationNotice =
        QStringLiteral("Account created. Check your inbox to confirm your email, then sign in.");

    explicit AuthForm(QObject* parent = nullptr);

    AccountModel* account() const { return m_account; }
    void setAccount(AccountModel* account);

    bool signUpMode() const { return m_signUpMode; }
    bool passwordHidden() const { return m_passwordHidden; }
    bool busy() const { return m_busy; }
    QString errorMessage() const { return m_error; }
    QString noticeMessage() const { return m_notice; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }

    QString title() const;
    QString subtitle() const;
    QString submitText() const;
    QString footerQuestion() const;
    QString footerLink() const;

    // The field messages; empty when the value passes. The e-mail is judged trimmed, the
    // password exactly as typed.
    static QString validateEmail(const QString& email);
    static QString validatePassword(const QString& password);

public slots:
    // Clears both messages, validates, and when the fields pass signs up or in. Gives whether
    // the request was sent.
    bool submit(const QString& name, const QString& email, const QString& password);
    bool signInWithGoogle();
    // Flips the mode and clears both messages; the fields keep their contents.
    void toggleMode();
    void togglePasswordHidden();
    // The user changed a field: its message from the last submit no longer applies.
    void clearEmailError();
    void clearPasswordError();

signals:
    void accountChanged();
    void signUpModeChanged();
    void passwordHiddenChanged();
    void busyChanged();
    void messagesChanged();
    void fieldErrorsChanged();

private:
    enum class Request { SignUp, SignIn, Google };

    QCoro::Task<void> run(Request request, QString email, QString password, QString name);
    void finish(Request request, const Status& outcome);
    void setBusy(bool busy);
    void setMessages(const QString& error, const QString& notice);
    void setFieldErrors(const QString& email, const QString& password);

    QPointer<AccountModel> m_account;
    bool m_signUpMode = true;
    bool m_passwordHidden = true;
    bool m_busy = false;
    QString m_error;
    QString m_notice;
    QString m_emailError;
    QString m_passwordError;
};
