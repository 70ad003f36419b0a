#pragma once

#include "platform/credential_store.h"

// Refuses every secret, as the system's store does when no Secret Service runs.
class UnavailableCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> write(QString, QString) override { co_return false; }
    QCoro::Task<bool> remove(QString) override { co_return false; }
};
