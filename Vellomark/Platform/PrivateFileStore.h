#pragma once

#include "Platform/KeychainStoring.h"

namespace vellomark {

// Values kept as files readable by the user alone: one file per account (mode 0600)
// in a folder of the user alone (mode 0700), by default the application's data folder.
// Only for values that are no secret and must survive a session without a keyring (the
// anonymous device identifier). Account names must be plain file names.
class PrivateFileStore final : public KeychainStoring {
public:
    // `directory` empty: the application's data folder, resolved at each call.
    explicit PrivateFileStore(QString directory = {});

    void save(const QString& value, const QString& account) override;
    std::optional<QString> load(const QString& account) override;
    void remove(const QString& account) override;

private:
    QString filePath(const QString& account, const QString& failureMessage) const;

    QString directory_;
};

} // namespace vellomark
