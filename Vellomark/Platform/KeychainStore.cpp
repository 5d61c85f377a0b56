// libsecret and glib come before any Qt header: glib's `signals` member clashes with
// Qt's macro of the same name.
#include <libsecret/secret.h>

#include "Platform/KeychainStore.h"

#include <QByteArray>

namespace vellomark {

namespace {

// Items are found by their attributes alone, whatever schema name wrote them.
const SecretSchema kSchema = {
    "com.zevk.Vellomark.GenericPassword",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() { g_clear_error(&error); }
};

// No bus, nobody owning the Secret Service name, or a service without the default
// collection: the keychain did not answer. Errors of the service itself (a locked item, a
// dismissed prompt, a protocol error) are ordinary failures.
bool isUnavailable(const GError* error)
{
    if (error->domain == G_DBUS_ERROR) {
        return true;
    }
    return error->domain == G_IO_ERROR && error->code != G_IO_ERROR_CANCELLED;
}

[[noreturn]] void fail(const GError* error, const QString& message)
{
    if (error && isUnavailable(error)) {
        throw KeychainUnavailableError(message);
    }
    throw KeychainError(message);
}

} // namespace

KeychainStore::KeychainStore(QString service) : service_(std::move(service))
{
}

void KeychainStore::save(const QString& value, const QString& account)
{
    const QByteArray service = service_.toUtf8();
    const QByteArray accountName = account.toUtf8();
    const QByteArray secret = value.toUtf8();
    const QByteArray label = service + ' ' + accountName;
    ErrorHolder holder;
    const gboolean stored = secret_password_store_sync(
        &kSchema, SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(), nullptr, &holder.error,
        "service", service.constData(), "account", accountName.constData(), nullptr);
    if (!stored || holder.error) {
        fail(holder.error, kSaveFailure);
    }
}

std::optional<QString> KeychainStore::load(const QString& account)
{
    const QByteArray service = service_.toUtf8();
    const QByteArray accountName = account.toUtf8();
    ErrorHolder holder;
    SecretValue* value =
        secret_password_lookup_binary_sync(&kSchema, nullptr, &holder.error, "service", service.constData(),
                                           "account", accountName.constData(), nullptr);
    if (holder.error) {
        if (value) {
            secret_value_unref(value);
        }
        fail(holder.error, kLoadFailure);
    }
    if (!value) {
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<QString> result;
    if (g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) {
        result = QString::fromUtf8(bytes, static_cast<qsizetype>(length));
    }
    secret_value_unref(value);
    return result;
}

void KeychainStore::remove(const QString& account)
{
    const QByteArray service = service_.toUtf8();
    const QByteArray accountName = account.toUtf8();
    ErrorHolder holder;
    secret_password_clear_sync(&kSchema, nullptr, &holder.error, "service", service.constData(), "account",
                               accountName.constData(), nullptr);
    if (holder.error) {
        fail(holder.error, kDeleteFailure);
    }
}

} // namespace vellomark
