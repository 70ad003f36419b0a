#pragma once

#include "platform/credential_store.h"

// Refuses every secret, as the system's store does when no Secret Service runs.
class UnavailableCredentialStore : public CredentialStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
    bool remove(const QString&) override { return false; }
};
