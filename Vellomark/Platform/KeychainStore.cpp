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

// A reference to a GObject, released at the end of its scope.
template <typename T> struct ObjectHolder {
    T* object = nullptr;
    ObjectHolder() = default;
    ObjectHolder(const ObjectHolder&) = delete;
    ObjectHolder& operator=(const ObjectHolder&) = delete;
    ~ObjectHolder()
    {
        if (object) {
            g_object_unref(object);
        }
    }
};

struct AttributesHolder {
    GHashTable* table = nullptr;
    ~AttributesHolder()
    {
        if (table) {
            g_hash_table_unref(table);
        }
    }
};

struct ItemListHolder {
    GList* items = nullptr;
    ~ItemListHolder() { g_list_free_full(items, g_object_unref); }
};

// The default collection when it exists and is open without asking anyone; otherwise a
// KeychainUnavailableError with `message`. A fresh proxy each time, so its locked state is
// the service's current one.
void openDefaultCollectionWithoutPrompt(ObjectHolder<SecretService>& service,
                                        ObjectHolder<SecretCollection>& collection, const QString& message)
{
    ErrorHolder holder;
    service.object = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                              nullptr, &holder.error);
    if (!service.object || holder.error) {
        throw KeychainUnavailableError(message);
    }
    collection.object = secret_collection_for_alias_sync(service.object, SECRET_COLLECTION_DEFAULT,
                                                         SECRET_COLLECTION_NONE, nullptr, &holder.error);
    if (!collection.object || holder.error || secret_collection_get_locked(collection.object)) {
        throw KeychainUnavailableError(message);
    }
}

// The items of `account` in the default collection, when it is open already; never unlocking
// anything.
void findWithoutPrompt(const QByteArray& service, const QByteArray& account, SecretSearchFlags flags,
                       ItemListHolder& found, const QString& message)
{
    ObjectHolder<SecretService> secretService;
    ObjectHolder<SecretCollection> collection;
    openDefaultCollectionWithoutPrompt(secretService, collection, message);
    AttributesHolder attributes;
    attributes.table = secret_attributes_build(&kSchema, "service", service.constData(), "account",
                                               account.constData(), nullptr);
    ErrorHolder holder;
    found.items = secret_collection_search_sync(collection.object, &kSchema, attributes.table, flags, nullptr,
                                                &holder.error);
    if (holder.error) {
        fail(holder.error, message);
    }
}

std::optional<QString> utf8Text(SecretValue* value)
{
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    if (!g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) {
        return std::nullopt;
    }
    return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
}

} // namespace

KeychainStore::KeychainStore(QString service, Prompts prompts)
    : service_(std::move(service)), prompts_(prompts)
{
}

void KeychainStore::save(const QString& value, const QString& account)
{
    if (prompts_ == Prompts::Never) {
        ObjectHolder<SecretService> service;
        ObjectHolder<SecretCollection> collection;
        openDefaultCollectionWithoutPrompt(service, collection, kSaveFailure);
        const QByteArray serviceName = service_.toUtf8();
        const QByteArray accountName = account.toUtf8();
        const QByteArray secret = value.toUtf8();
        const QByteArray label = serviceName + ' ' + accountName;
        AttributesHolder attributes;
        attributes.table = secret_attributes_build(&kSchema, "service", serviceName.constData(), "account",
                                                   accountName.constData(), nullptr);
        SecretValue* secretValue = secret_value_new(secret.constData(), secret.size(), "text/plain");
        ErrorHolder holder;
        ObjectHolder<SecretItem> item;
        item.object =
            secret_item_create_sync(collection.object, &kSchema, attributes.table, label.constData(),
                                    secretValue, SECRET_ITEM_CREATE_REPLACE, nullptr, &holder.error);
        secret_value_unref(secretValue);
        if (!item.object || holder.error) {
            fail(holder.error, kSaveFailure);
        }
        return;
    }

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
    if (prompts_ == Prompts::Never) {
        ItemListHolder found;
        findWithoutPrompt(service, accountName, SECRET_SEARCH_LOAD_SECRETS, found, kLoadFailure);
        if (!found.items) {
            return std::nullopt;
        }
        SecretValue* value = secret_item_get_secret(static_cast<SecretItem*>(found.items->data));
        if (!value) {
            return std::nullopt;
        }
        std::optional<QString> result = utf8Text(value);
        secret_value_unref(value);
        return result;
    }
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
    std::optional<QString> result = utf8Text(value);
    secret_value_unref(value);
    return result;
}

void KeychainStore::remove(const QString& account)
{
    const QByteArray service = service_.toUtf8();
    const QByteArray accountName = account.toUtf8();
    if (prompts_ == Prompts::Never) {
        ItemListHolder found;
        findWithoutPrompt(service, accountName, SECRET_SEARCH_ALL, found, kDeleteFailure);
        for (GList* entry = found.items; entry; entry = entry->next) {
            ErrorHolder holder;
            if (!secret_item_delete_sync(static_cast<SecretItem*>(entry->data), nullptr, &holder.error)) {
                fail(holder.error, kDeleteFailure);
            }
        }
        return;
    }
    ErrorHolder holder;
    secret_password_clear_sync(&kSchema, nullptr, &holder.error, "service", service.constData(), "account",
                               accountName.constData(), nullptr);
    if (holder.error) {
        fail(holder.error, kDeleteFailure);
    }
}

} // namespace vellomark
