#include "AgentMonitoring/Core/AgentHookInstaller.h"
#include "AgentMonitoring/Core/HookConfigurationDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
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

// Whether installing and removing our entries must give back the very bytes read: every
// event of the provider already lists entries of the user's (and none of ours, nor an empty
// group), and Cursor's file has its "version".
bool comesBackAsItWas(const QJsonObject& root, Provider provider)
{
    const QJsonValue owned = installer().ownedEntry(provider);
    const QJsonObject hooks = root.value(kHooks).toObject();
    if (!root.value(kHooks).isObject() ||
        (provider == Provider::Cursor && !root.contains(QStringLiteral("version")))) {
        return false;
    }
    for (const QString& event : AgentHookInstaller::hookEvents(provider)) {
        const QJsonArray entries = hooks.value(event).toArray();
        if (!hooks.value(event).isArray() || entries.isEmpty() || entries.contains(owned) ||
            entries.contains(kEmptyGroup)) {
            return false;
        }
    }
    return true;
}

// Whether numbers were set aside: they stand as markers that differ from one reading to the
// next, so two readings compare only through their text.
bool hasSetAsideNumbers(const QJsonObject& root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Compact).contains("vellomark-number-");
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

    // The text written reads back to what was merged, and keeps what lies around the root.
    const QByteArray written = document->edited(installed);
    const auto reread = HookConfigurationDocument::read(written);
    check(reread.has_value() && !reread->hasDuplicateKeys());
    const bool exact = !hasSetAsideNumbers(root);
    check(!exact || reread->root() == installed);
    check(reread->edited(reread->root()) == written);
    checkInstalled(reread->root(), provider);
    const qsizetype start = data.indexOf('{');
    const qsizetype end = data.lastIndexOf('}');
    check(written.left(start) == data.left(start) && written.mid(written.lastIndexOf('}')) == data.mid(end));

    const QJsonObject removed = installer().merged(reread->root(), provider, false, QStringLiteral("f"));
    const QByteArray removedText = reread->edited(removed);
    const auto removedDocument = HookConfigurationDocument::read(removedText);
    check(removedDocument.has_value() && !removedDocument->hasDuplicateKeys());
    if (comesBackAsItWas(root, provider)) {
        check(removedText == data);
    }
    if (!exact) {
        return;
    }
    check(removedDocument->root() == removed);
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
