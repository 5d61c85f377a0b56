#include "Core/NotificationHub.h"

namespace vellomark {

NotificationHub& NotificationHub::defaultHub()
{
    static NotificationHub hub;
    return hub;
}

void NotificationHub::post(const QString& name, const QVariant& object)
{
    emit posted(name, object);
}

QMetaObject::Connection NotificationHub::observe(const QString& name, const QObject* context,
                                                 std::function<void(const QVariant& object)> handler)
{
    return connect(
        this, &NotificationHub::posted, context,
        [name, handler = std::move(handler)](const QString& postedName, const QVariant& object) {
            if (postedName == name) {
                handler(object);
            }
        },
        Qt::DirectConnection);
}

} // namespace vellomark
