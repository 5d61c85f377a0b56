#include "AgentMonitoring/AgentHookInstaller.h"
#include "AgentMonitoring/HookConfigurationDocument.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vellomark;

namespace {

using Provider = AgentHookInstaller::Provider;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

const QString kHooks = QStringLiteral("hooks");
const QJsonValue kEmptyGroup = QJsonObject{{kHooks, QJsonArray{}}};

const AgentHookInstaller& installer()
{
    // merged() touches no file.
    static const AgentHookInstaller made(QStringLiteral("/home/fuzz"),
                                         QStringLiteral("/home/fuzz/.local/share/Vellomark"),
                                         QStringLiteral("/nonexistent/VellomarkAgentHook"));
    return made;
}

// After installing, every event of the provider lists our entry exactly once.
void checkInstalled(const QJsonObject& root, Provider provider)
{
    const QJsonObject hooks = root.value(kHooks).toObject();
    const QJsonValue owned = installer().ownedEntry(provider);
    for (const QString& event : AgentHookInstaller::hookEvents(provider)) {
        const QJsonArray entries = hooks.value(event).toArray();
        check(std::count(entries.begin(), entries.end(), owned) == 1);
    }
}

// The user's entries of one event after installing and removing ours: without ours, in
// their order; for Codex each at its index (a place of ours may stay as an empty group).
void checkEventKept(const QJsonValue& before, const QJsonValue& after, Provider provider)
{
    const QJsonValue owned = installer().ownedEntry(provider);
    const QJsonArray original = before.toArray();
    const QJsonArray kept = after.toArray();
    check(after.isUndefined() || (after.isArray() && !kept.isEmpty()));
    check(!kept.contains(owned));
    if (provider != Provider::Codex) {
        QJsonArray expected;
        for (const QJsonValue& entry : original) {
            if (entry != owned) {
                expected.append(entry);
            }
        }
        check(kept == expected);
        return;
    }
    check(kept.size() <= original.size());
    for (qsizetype index = 0; index < original.size(); ++index) {
        const QJsonValue entry = original.at(index);
        if (entry == owned || entry == kEmptyGroup) {
            check(index >= kept.size() || kept.at(index) == kEmptyGroup || kept.at(index) == entry);
        } else {
            check(index < kept.size() && kept.at(index) == entry);
        }
    }
}

void checkRoundTrip(const QByteArray& data, Provider provider)
{
    const auto document = HookConfigurationDocument::read(data);
    if (!document || document->hasDuplicateKeys()) {
        return; // the installer leaves such a file alone
    }
    const QJsonObject& root = document->root();
    QJsonObject installed;
    try {
        installed = installer().merged(root, provider, true, QStringLiteral("f"));
    } catch (const AgentHookInstaller::InstallerError& error) {
        check(error.kind() == AgentHookInstaller::InstallerError::Kind::IncompatibleConfiguration);
        return;
    }
    checkInstalled(installed, provider);
    // Installing again changes nothing.
    check(installer().merged(installed, provider, true, QStringLiteral("f")) == installed);

    const QJsonObject removed = installer().merged(installed, provider, false, QStringLiteral("f"));
    for (auto member = root.begin(); member != root.end(); ++member) {
        if (member.key() != kHooks) {
            check(removed.value(member.key()) == member.value());
        }
    }
    for (auto member = removed.begin(); member != removed.end(); ++member) {
        const bool added = member.key() == kHooks ||
                           (provider == Provider::Cursor && member.key() == QStringLiteral("version"));
        check(root.contains(member.key()) || added);
    }
    const QJsonObject hooksBefore = root.value(kHooks).toObject();
    const QJsonObject hooksAfter = removed.value(kHooks).toObject();
    const QStringList events = AgentHookInstaller::hookEvents(provider);
    for (auto member = hooksBefore.begin(); member != hooksBefore.end(); ++member) {
        if (!events.contains(member.key())) {
            check(hooksAfter.value(member.key()) == member.value());
        }
    }
    for (const QString& event : events) {
        checkEventKept(hooksBefore.value(event), hooksAfter.value(event), provider);
    }

    // The text written reads back to the same document, set-aside numbers included.
    const QByteArray written = document->serialised(removed);
    const auto reread = HookConfigurationDocument::read(written);
    check(reread.has_value() && !reread->hasDuplicateKeys());
    check(reread->serialised(reread->root()) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        checkRoundTrip(bytes, provider);
    }
    return 0;
}
