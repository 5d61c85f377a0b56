/*
 * Keeps one value per account in a map, with every access under the same mutex. Saving again
 * overwrites, loading returns a copy or nullopt for an unknown account, and removing an unknown
 * account does nothing.
 */
#pragma once

#include "Platform/KeychainStoring.h"

#include <map>
#include <mutex>

namespace vellomark::test {

// A keychain in memory, safe to use from several threads.
class MemoryKeychain final : public KeychainStoring {
public:
    void save(const QString& value, const QString& account) override
    {
        std::lock_guard lock(mutex_);
        items_[account] = value;
    }
    std::optional<QString> load(const QString& account) override
    {
        std::lock_guard lock(mutex_);
        const auto item = items_.find(account);
        return item == items_.end() ? std::nullopt : std::optional(item->second);
    }
    void remove(const QString& account) override
    {
        std::lock_guard lock(mutex_);
        items_.erase(account);
    }

private:
    std::mutex mutex_;
    std::map<QString, QString> items_;
};

} // namespace vellomark::test
