// libsecret and glib come before any Qt header: glib's `signals` member clashes with
// Qt's macro of the same name.
#include <libsecret/secret.h>

#include "Platform/KeychainStore.h"

#include <QByteArray>

#include <tuple>
#include <utility>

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

// The Secret Service, with a session for the secrets to travel in. A fresh proxy each time,
// so that what it tells of locked collections is the service's current state.
void openService(ObjectHolder<SecretService>& service, const QString& message)
{
    ErrorHolder holder;
    service.object = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                              nullptr, &holder.error);
    if (!service.object || holder.error) {
        throw KeychainUnavailableError(message);
    }
}

// The default collection, open. With `promptsAllowed`, one that is missing is created and one
// that is locked is unlocked, as the Secret Service asks the user; without, either is a
// KeychainUnavailableError with `message`.
void openDefaultCollection(SecretService* service, bool promptsAllowed,
                           ObjectHolder<SecretCollection>& collection, const QString& message)
{
    ErrorHolder holder;
    collection.object = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                         SECRET_COLLECTION_NONE, nullptr, &holder.error);
    if (!promptsAllowed) {
        if (!collection.object || holder.error || secret_collection_get_locked(collection.object)) {
            throw KeychainUnavailableError(message);
        }
        return;
    }
    if (holder.error) {
        fail(holder.error, message);
    }
    if (!collection.object) {
        collection.object =
            secret_collection_create_sync(service, "Default keyring", SECRET_COLLECTION_DEFAULT,
                                          SECRET_COLLECTION_CREATE_NONE, nullptr, &holder.error);
        if (!collection.object || holder.error) {
            fail(holder.error, message);
        }
    }
    if (secret_collection_get_locked(collection.object)) {
        GList objects{collection.object, nullptr, nullptr};
        ItemListHolder unlocked;
        const gint count =
            secret_service_unlock_sync(service, &objects, nullptr, &unlocked.items, &holder.error);
        if (holder.error || count < 1) {
            fail(holder.error, message);
        }
    }
}

// Every item of `account`, whichever program wrote it and under whichever schema: in the
// default collection without prompts (`collection`), else in every collection, those that
// are locked unlocked first.
void findAll(SecretService* service, SecretCollection* collection, const QByteArray& serviceName,
             const QByteArray& account, SecretSearchFlags flags, ItemListHolder& found,
             const QString& message)
{
    AttributesHolder attributes;
    attributes.table = secret_attributes_build(&kSchema, "service", serviceName.constData(), "account",
                                               account.constData(), nullptr);
    ErrorHolder holder;
    flags = SecretSearchFlags(flags | SECRET_SEARCH_ALL);
    found.items = collection ? secret_collection_search_sync(collection, &kSchema, attributes.table, flags,
                                                             nullptr, &holder.error)
                             : secret_service_search_sync(service, &kSchema, attributes.table,
                                                          SecretSearchFlags(flags | SECRET_SEARCH_UNLOCK),
                                                          nullptr, &holder.error);
    if (holder.error) {
        fail(holder.error, message);
    }
}

const char* objectPath(SecretItem* item)
{
    return g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
}

// Whether `a` comes before `b` in the order in which a load takes the first: the one changed
// last, then the one made last, then by object path (longer first, then backwards, which puts
// a higher item number of one collection first). The Secret Service returns duplicates in no
// fixed order, and a load must not depend on it.
bool readFirst(SecretItem* a, SecretItem* b)
{
    const auto key = [](SecretItem* item) {
        const QByteArray path(objectPath(item));
        return std::tuple(secret_item_get_modified(item), secret_item_get_created(item), path.size(), path);
    };
    return key(a) > key(b);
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

// The new item is made (or made over) first, so that the account keeps its old value when
// that fails; then every other item of the account goes, whoever wrote it. A duplicate that
// cannot be removed now is read in the fixed order of a load and removed by the next save.
void KeychainStore::save(const QString& value, const QString& account)
{
    const bool promptsAllowed = prompts_ == Prompts::Allowed;
    ObjectHolder<SecretService> service;
    openService(service, kSaveFailure);
    ObjectHolder<SecretCollection> collection;
    openDefaultCollection(service.object, promptsAllowed, collection, kSaveFailure);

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
    item.object = secret_item_create_sync(collection.object, &kSchema, attributes.table, label.constData(),
                                          secretValue, SECRET_ITEM_CREATE_REPLACE, nullptr, &holder.error);
    secret_value_unref(secretValue);
    if (!item.object || holder.error) {
        fail(holder.error, kSaveFailure);
    }

    const QByteArray saved(objectPath(item.object));
    ItemListHolder found;
    try {
        findAll(service.object, promptsAllowed ? nullptr : collection.object, serviceName, accountName,
                SECRET_SEARCH_NONE, found, kSaveFailure);
    } catch (const KeychainError&) {
        return;
    }
    for (GList* entry = found.items; entry; entry = entry->next) {
        auto* other = static_cast<SecretItem*>(entry->data);
        if (saved != objectPath(other)) {
            ErrorHolder ignored;
            secret_item_delete_sync(other, nullptr, &ignored.error);
        }
    }
}

std::optional<QString> KeychainStore::load(const QString& account)
{
    const bool promptsAllowed = prompts_ == Prompts::Allowed;
    ObjectHolder<SecretService> service;
    openService(service, kLoadFailure);
    ObjectHolder<SecretCollection> collection;
    if (!promptsAllowed) {
        openDefaultCollection(service.object, false, collection, kLoadFailure);
    }
    ItemListHolder found;
    findAll(service.object, collection.object, service_.toUtf8(), account.toUtf8(),
            SECRET_SEARCH_LOAD_SECRETS, found, kLoadFailure);
    if (!found.items) {
        return std::nullopt;
    }
    // Only an item that was unlocked has its secret loaded; one that stayed locked (its
    // prompt dismissed) is there but cannot be read.
    SecretItem* chosen = nullptr;
    SecretValue* value = nullptr;
    for (GList* entry = found.items; entry; entry = entry->next) {
        auto* item = static_cast<SecretItem*>(entry->data);
        SecretValue* secret = secret_item_get_secret(item);
        if (secret && (!chosen || readFirst(item, chosen))) {
            std::swap(secret, value);
            chosen = item;
        }
        if (secret) {
            secret_value_unref(secret);
        }
    }
    if (!value) {
        throw KeychainError(kLoadFailure);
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
        ObjectHolder<SecretService> secretService;
        openService(secretService, kDeleteFailure);
        ObjectHolder<SecretCollection> collection;
        openDefaultCollection(secretService.object, false, collection, kDeleteFailure);
        ItemListHolder found;
        findAll(secretService.object, collection.object, service, accountName, SECRET_SEARCH_NONE, found,
                kDeleteFailure);
        for (GList* entry = found.items; entry; entry = entry->next) {
            ErrorHolder holder;
            if (!secret_item_delete_sync(static_cast<SecretItem*>(entry->data), nullptr, &holder.error)) {
                fail(holder.error, kDeleteFailure);
            }
        }
        return;
    }
    // Every item with the two attributes, whichever schema wrote it.
    ErrorHolder holder;
    secret_password_clear_sync(&kSchema, nullptr, &holder.error, "service", service.constData(), "account",
                               accountName.constData(), nullptr);
    if (holder.error) {
        fail(holder.error, kDeleteFailure);
    }
}

} // namespace vellomark
