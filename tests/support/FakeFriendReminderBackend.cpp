/*
 * Answers HTTP requests for a small two-user reminder service whose whole state lives in memory.
 * The server's handler calls answer(), which lets serve() try the test's interceptor, cut up the
 * path and find the user, and then route() picks an operation by its path segments. route() reads
 * and changes the shared lists of users, connections and reminders, and the JSON helpers render a
 * record as one viewer sees it. Business refusals go out with status 200 and a failure code, while
 * 400, 401 and 404 are kept for bad dates, unknown users and unmatched paths. The hostile
 * behaviour is laid over the finished answer last, except for Flood, which route() handles itself.
 */
#include "support/FakeFriendReminderBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

namespace vellomark::test {

namespace {

using Response = FakeBackend::Response;

// Converting to UTC first makes the text end in "Z", so a client needs no knowledge of the
// server's zone: 9:00 UTC on 5 January 2026 becomes "2026-01-05T09:00:00.000Z". readDate() reads
// this form back.
QString dateText(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Returns the date in UTC, or nothing when the value is no string, is empty or does not parse.
// Callers choose what that means: creating a reminder answers 400, the due call falls back to the
// current time, and a snooze keeps the old time.
std::optional<QDateTime> readDate(const QJsonValue& value)
{
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // Qt also accepts a bare date such as "2026-01-05" and takes it as the start of that day;
    // asking for the "T" turns such text down, so a time must be given.
    return date.isValid() && value.toString().contains(QLatin1Char('T')) ? std::optional(date.toUTC())
                                                                         : std::nullopt;
}

Response ok(const QJsonValue& data)
{
    return Response::json(200, FakeFriendReminderBackend::success(data));
}

// A refusal by the rules of the service rather than of HTTP: the status stays 200, so a client has
// to look at the envelope's code. The reason travels in debugMessage, and the empty user message
// leaves that key out.
Response fail(const QString& reason)
{
    return Response::json(200,
                          FakeFriendReminderBackend::failure(QStringLiteral("C000400"), QString(), reason));
}

// Used for paths that match no operation, and also for a friend request the caller has no part in.
Response notFound()
{
    return Response::json(404, FakeFriendReminderBackend::failure(QStringLiteral("C000404"), QString(),
                                                                  QStringLiteral("No static resource")));
}

} // namespace

// Sets up the clock before the data and the data before the handler: the paired connection calls
// now_, and the handler needs the users in place.
FakeFriendReminderBackend::FakeFriendReminderBackend(bool paired, quint16 port)
{
    if (port != 0) {
        server_.listenOn(port);
    }
    // Has to come before the paired connection below, since calling an empty std::function throws.
    // A later setNow() does not change the dates that connection already got.
    now_ = [] { return QDateTime::currentDateTimeUtc(); };
    // Both users start from a copy of the same settings, and from then on each copy changes alone.
    const QJsonObject settings{{QStringLiteral("allow_receive"), true},
                               {QStringLiteral("require_confirmation"), false},
                               {QStringLiteral("daily_receive_limit"), 10},
                               {QStringLiteral("paired_only"), true},
                               {QStringLiteral("quiet_start_local_time"), QStringLiteral("22:00")},
                               {QStringLiteral("quiet_end_local_time"), QStringLiteral("08:00")},
                               {QStringLiteral("timezone"), QStringLiteral("UTC")}};
    users_.insert(QStringLiteral("alice"), {QStringLiteral("alice"), kAliceAuthorization,
                                            QStringLiteral("Alice"), kAliceInviteCode, settings});
    users_.insert(QStringLiteral("bob"), {QStringLiteral("bob"), kBobAuthorization, QStringLiteral("Bob"),
                                          kBobInviteCode, settings});
    if (paired) {
        // The fixed id takes no number from sequence_, so the numbering of later ids is the same
        // whether or not the two start paired. The response date is filled in too, as it is for an
        // accepted request.
        connections_.append({QStringLiteral("conn-alice-bob"), QStringLiteral("alice"), QStringLiteral("bob"),
                             QStringLiteral("ACTIVE"), now_(), now_(), false});
    }
    // The lambda keeps a pointer to this object, so the backend must stay at its address for as
    // long as the server can call the handler.
    server_.setHandler([this](const FakeBackend::Request& request) { return answer(request); });
}

QJsonObject FakeFriendReminderBackend::success(const QJsonValue& data)
{
    return {{QStringLiteral("code"), QStringLiteral("S000000")}, {QStringLiteral("data"), data}};
}

// An empty message drops its key from the envelope instead of sending an empty string, so a client
// can be tested against answers with either message absent.
QJsonObject FakeFriendReminderBackend::failure(const QString& code, const QString& userMessage,
                                               const QString& debugMessage)
{
    QJsonObject object{{QStringLiteral("code"), code}};
    if (!userMessage.isEmpty()) {
        object.insert(QStringLiteral("userMessage"), userMessage);
    }
    if (!debugMessage.isEmpty()) {
        object.insert(QStringLiteral("debugMessage"), debugMessage);
    }
    return object;
}

// One counter serves all prefixes and the reset invite codes, so numbers are not consecutive
// within a prefix: on a fresh backend the first reminder gets "reminder-1" and "delivery-2", the
// second "reminder-3" and "delivery-4".
QString FakeFriendReminderBackend::nextID(const char* prefix)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++sequence_);
}

// Looks only at the id, so callers must check the status and that the user is one of the two
// sides. The pointer leads into connections_ and must not be kept across an append to that list;
// an unknown id gives null.
FakeFriendReminderBackend::Connection* FakeFriendReminderBackend::connection(const QString& id)
{
    for (Connection& candidate : connections_) {
        if (candidate.id == id) {
            return &candidate;
        }
    }
    return nullptr;
}

// Puts the new reminder at the front, which is why listings come newest first. The returned
// reference leads into reminders_, so finish with it before adding another reminder, which may
// move the elements.
FakeFriendReminderBackend::Reminder& FakeFriendReminderBackend::addReminder(const QString& sender,
                                                                            const QString& receiver,
                                                                            const QString& message,
                                                                            const QDateTime& scheduledAt)
{
    QString connectionID;
    // Either side may have made the original request, so both directions are tried. Only an ACTIVE
    // connection counts; without one the reminder's connection id stays empty.
    for (const Connection& candidate : connections_) {
        if (candidate.status == QLatin1String("ACTIVE") &&
            ((candidate.requester == sender && candidate.addressee == receiver) ||
             (candidate.requester == receiver && candidate.addressee == sender))) {
            connectionID = candidate.id;
        }
    }
    // Status and delivery state keep their default of SCHEDULED, which is what lets the due call
    // find the reminder later.
    Reminder reminder;
    reminder.id = nextID("reminder");
    reminder.deliveryID = nextID("delivery");
    reminder.connectionID = connectionID;
    reminder.sender = sender;
    reminder.receiver = receiver;
    reminder.message = message;
    reminder.scheduledAt = scheduledAt;
    reminder.timezone = QStringLiteral("UTC");
    reminder.createdAt = now_();
    reminders_.prepend(reminder);
    return reminders_.first();
}

// Each one goes in front of the last, so a count of 3 is listed as "Flood 3", "Flood 2", "Flood
// 1". A count of zero or less adds nothing.
void FakeFriendReminderBackend::addReminders(const QString& sender, const QString& receiver, int count,
                                             const QDateTime& scheduledAt)
{
    for (int i = 1; i <= count; ++i) {
        addReminder(sender, receiver, QStringLiteral("Flood %1").arg(i), scheduledAt);
    }
}

// The totals are counted afresh from the lists on each call, so a test that edits the lists
// directly sees its change here. Comparisons are added as 0 or 1: when Alice asks Bob, her
// outgoing and his incoming count are 1, and once he accepts both drop to 0 and each has one
// contact.
QJsonObject FakeFriendReminderBackend::profileJson(const User& user) const
{
    qint64 incoming = 0, outgoing = 0, contacts = 0, sentToday = 0, receivedToday = 0;
    for (const Connection& connection : connections_) {
        if (connection.status == QLatin1String("PENDING")) {
            incoming += connection.addressee == user.id;
            outgoing += connection.requester == user.id;
        } else if (connection.status == QLatin1String("ACTIVE")) {
            contacts += connection.addressee == user.id || connection.requester == user.id;
        }
    }
    for (const Reminder& reminder : reminders_) {
        sentToday += reminder.sender == user.id;
        receivedToday += reminder.receiver == user.id;
    }
    return {{QStringLiteral("nickname"), user.nickname},
            {QStringLiteral("invite_code"), user.inviteCode},
            {QStringLiteral("settings"), user.settings},
            {QStringLiteral("incoming_request_count"), incoming},
            {QStringLiteral("outgoing_request_count"), outgoing},
            {QStringLiteral("contact_count"), contacts},
            {QStringLiteral("today_received_count"), receivedToday},
            {QStringLiteral("today_sent_count"), sentToday},
            {QStringLiteral("daily_send_limit"), 20}};
}

// Shows one stored connection from the viewer's side, so the same record is OUTGOING for the
// requester and INCOMING for the addressee. The viewer must be one of the two, since anyone who is
// not the requester is treated as the addressee; the callers in route() check this first.
QJsonObject FakeFriendReminderBackend::connectionJson(const Connection& connection,
                                                      const QString& viewer) const
{
    const QString other = connection.requester == viewer ? connection.addressee : connection.requester;
    QJsonObject object{{QStringLiteral("connection_id"), connection.id},
                       {QStringLiteral("contact_user_id"), other},
                       {QStringLiteral("display_name"), users_.value(other).nickname},
                       {QStringLiteral("direction"), connection.requester == viewer
                                                         ? QStringLiteral("OUTGOING")
                                                         : QStringLiteral("INCOMING")},
                       {QStringLiteral("status"), connection.status},
                       {QStringLiteral("i_can_remind_them"), connection.status == QLatin1String("ACTIVE")},
                       {QStringLiteral("they_can_remind_me"), connection.status == QLatin1String("ACTIVE")},
                       {QStringLiteral("muted"), connection.muted},
                       {QStringLiteral("today_received_count"), 0},
                       {QStringLiteral("requested_at"), dateText(connection.requestedAt)}};
    // Left out while the request is unanswered, so its absence tells the client that no response
    // date exists.
    if (connection.respondedAt) {
        object.insert(QStringLiteral("responded_at"), dateText(*connection.respondedAt));
    }
    return object;
}

// The name shown is that of the other person: the sender for the receiver, and the receiver for
// the sender. Both scheduled_at and due_at come from scheduledAt, so a snooze moves the two
// together.
QJsonObject FakeFriendReminderBackend::reminderJson(const Reminder& reminder, const QString& viewer) const
{
    const bool incoming = reminder.receiver == viewer;
    const QString other = incoming ? reminder.sender : reminder.receiver;
    QJsonObject object{
        {QStringLiteral("reminder_id"), reminder.id},
        {QStringLiteral("connection_id"), reminder.connectionID},
        {QStringLiteral("sender_user_id"), reminder.sender},
        {QStringLiteral("receiver_user_id"), reminder.receiver},
        {QStringLiteral("display_name"), users_.value(other).nickname},
        {QStringLiteral("direction"), incoming ? QStringLiteral("INCOMING") : QStringLiteral("OUTGOING")},
        {QStringLiteral("message"), reminder.message},
        {QStringLiteral("scheduled_at"), dateText(reminder.scheduledAt)},
        {QStringLiteral("timezone"), reminder.timezone},
        {QStringLiteral("status"), reminder.status},
        {QStringLiteral("delivery_state"), reminder.deliveryState},
        {QStringLiteral("due_at"), dateText(reminder.scheduledAt)},
        {QStringLiteral("created_at"), dateText(reminder.createdAt)}};
    // Only the receiver may act on a delivery, so only the receiver is told its id; the sender
    // works with reminder_id.
    if (incoming) {
        object.insert(QStringLiteral("delivery_id"), reminder.deliveryID);
    }
    return object;
}

// Works on an answer that is already built, keeping its status and its real body, and changes only
// how it is sent. The drip interval matters for Slow alone.
void FakeFriendReminderBackend::applyHostility(FakeBackend::Response& response, Hostility hostility,
                                               int dripIntervalMs)
{
    switch (hostility) {
    case Hostility::Slow:
        response.dripIntervalMs = dripIntervalMs;
        response.trailingBodyBytes = Response::kEndless;
        break;
    case Hostility::HugeHeader:
        response.headerPaddingBytes = Response::kEndless;
        break;
    case Hostility::HugeBody:
        response.trailingBodyBytes = Response::kEndless;
        break;
    case Hostility::EndlessChunked:
        response.chunked = true;
        response.trailingBodyBytes = Response::kEndless;
        break;
    case Hostility::None:
    // Flood changes which reminders are picked, not how bytes are sent, so its work is done in the
    // due branch of route().
    case Hostility::Flood:
        break;
    }
}

// Wrapping serve() as a whole means that the chosen hostility also reaches intercepted answers and
// errors such as 401 and 404.
FakeBackend::Response FakeFriendReminderBackend::answer(const FakeBackend::Request& request)
{
    Response response = serve(request);
    applyHostility(response, hostility_, dripIntervalMs_);
    return response;
}

FakeBackend::Response FakeFriendReminderBackend::serve(const FakeBackend::Request& request)
{
    // Runs before the path and the user are checked, so a test can answer any request, even one
    // without a known user. An empty result lets the normal handling go on.
    if (intercept_) {
        if (auto own = intercept_(request)) {
            return *own;
        }
    }
    const QUrl target(QString::fromUtf8(request.target));
    const QString path = target.path(QUrl::FullyDecoded);
    // Searching for the marker rather than expecting it at the start is what allows a prefix:
    // "/api/v1/friend-reminders/requests/conn-1/accept" gives the segments "requests", "conn-1"
    // and "accept". Skipping empty parts makes a trailing slash harmless.
    const qsizetype start = path.indexOf(QLatin1String("/v1/friend-reminders/"));
    if (start < 0) {
        return notFound();
    }
    const QStringList segments = path.mid(start + qsizetype(qstrlen("/v1/friend-reminders/")))
                                     .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QMap<QString, QString> query;
    // When a parameter is repeated, the later value replaces the earlier one.
    for (const auto& [key, value] : QUrlQuery(target).queryItems(QUrl::FullyDecoded)) {
        query.insert(key, value);
    }
    const QString authorization = QString::fromUtf8(request.header("Authorization"));
    // The header must equal the stored value exactly, "Bearer " included. The first user that
    // matches becomes the caller for the whole of route().
    for (const User& user : std::as_const(users_)) {
        if (user.authorization == authorization) {
            return route(user, request.method, segments, query, request.json());
        }
    }
    return Response::json(401,
                          failure(QStringLiteral("C000401"), QStringLiteral("Sign in first."), QString()));
}

// Tries the operations from top to bottom by first segment, segment count and, where it matters,
// method; whatever matches none ends in the 404 at the bottom. `user` is the caller, and the
// checks against user.id keep one user from acting on the other's records.
FakeBackend::Response FakeFriendReminderBackend::route(const User& user, const QByteArray& method,
                                                       const QStringList& path,
                                                       const QMap<QString, QString>& query,
                                                       const QJsonObject& body)
{
    // QStringList::value() gives an empty string past the end, so short paths simply fail the
    // comparisons below.
    const QString first = path.value(0);
    const QDateTime now = now_();
    // A writable reference to the caller's own entry. The map's key has to equal User::id, or this
    // lookup would insert a blank user instead.
    User& me = users_[user.id];

    if (first == QLatin1String("profile") && path.size() == 1) {
        if (method == "PATCH") {
            me.nickname = body.value(QLatin1String("nickname")).toString();
        }
        return ok(profileJson(me));
    }
    if (first == QLatin1String("profile") && path.value(1) == QLatin1String("settings") &&
        method == "PATCH") {
        // The body replaces the settings as a whole, with no merging, so a client has to send the
        // complete object.
        me.settings = body;
        return ok(me.settings);
    }
    if (first == QLatin1String("invite-code") && path.value(1) == QLatin1String("reset")) {
        // Three letters of the user id and the next number padded to three digits: with sequence_
        // at 4, "alice" gets "ALI005". The letters must be upper case because codes typed by users
        // are upper-cased before they are compared. The former code stops matching at once.
        me.inviteCode =
            QStringLiteral("%1%2").arg(user.id.left(3).toUpper()).arg(++sequence_, 3, 10, QLatin1Char('0'));
        return ok(profileJson(me));
    }
    // Looked up once for both the preview and the creation of a request. Trimming and upper-casing
    // let " alice1 " find "ALICE1"; `invited` stays null when no user has the code.
    const QString inviteCode = body.value(QLatin1String("invite_code")).toString().trimmed().toUpper();
    const User* invited = nullptr;
    for (const User& other : std::as_const(users_)) {
        if (other.inviteCode == inviteCode) {
            invited = &other;
        }
    }
    // Shows who a code belongs to without creating anything, and refuses the same two cases as the
    // request itself.
    if (first == QLatin1String("invite-code") && path.value(1) == QLatin1String("preview")) {
        if (!invited) {
            return fail(QStringLiteral("invite_code_invalid"));
        }
        if (invited->id == user.id) {
            return fail(QStringLiteral("cannot_add_self"));
        }
        return ok(QJsonObject{{QStringLiteral("contact_user_id"), invited->id},
                              {QStringLiteral("display_name"), invited->nickname}});
    }
    // GET lists the caller's pending requests in both directions, told apart by their "direction";
    // another method creates a request from the invite code.
    if (first == QLatin1String("requests") && path.size() == 1) {
        if (method == "GET") {
            QJsonArray requests;
            for (const Connection& connection : std::as_const(connections_)) {
                if (connection.status == QLatin1String("PENDING") &&
                    (connection.requester == user.id || connection.addressee == user.id)) {
                    requests.append(connectionJson(connection, user.id));
                }
            }
            return ok(QJsonObject{{QStringLiteral("requests"), requests}});
        }
        if (!invited) {
            return fail(QStringLiteral("invite_code_invalid"));
        }
        if (invited->id == user.id) {
            return fail(QStringLiteral("cannot_add_self"));
        }
        // A pending or active connection blocks a new request whichever side began it. Rejected,
        // cancelled and deleted ones do not, so the two can try again, and the old record stays in
        // the list beside the new one.
        for (const Connection& connection : std::as_const(connections_)) {
            if ((connection.status == QLatin1String("PENDING") ||
                 connection.status == QLatin1String("ACTIVE")) &&
                ((connection.requester == user.id && connection.addressee == invited->id) ||
                 (connection.requester == invited->id && connection.addressee == user.id))) {
                return fail(QStringLiteral("friend_connection_exists"));
            }
        }
        connections_.append(
            {nextID("conn"), user.id, invited->id, QStringLiteral("PENDING"), now, std::nullopt});
        return ok(connectionJson(connections_.last(), user.id));
    }
    // The path is requests/<connection id>/<action>. A request keeps its id when accepted, so the
    // same id later names the contact.
    if (first == QLatin1String("requests") && path.size() == 3) {
        Connection* request = connection(path.value(1));
        // An unknown id and a request between other users get the same answer, so the caller
        // cannot tell them apart.
        if (!request || (request->requester != user.id && request->addressee != user.id)) {
            return notFound();
        }
        if (request->status != QLatin1String("PENDING")) {
            return fail(QStringLiteral("friend_request_not_pending"));
        }
        const QString action = path.value(2);
        const bool mine = request->requester == user.id;
        // The addressee accepts or rejects and the requester cancels. An action from the wrong
        // side, or an unknown one, returns before anything is changed.
        if (action == QLatin1String("accept") && !mine) {
            request->status = QStringLiteral("ACTIVE");
        } else if (action == QLatin1String("reject") && !mine) {
            request->status = QStringLiteral("REJECTED");
        } else if (action == QLatin1String("cancel") && mine) {
            request->status = QStringLiteral("CANCELLED");
        } else {
            return fail(QStringLiteral("friend_request_not_pending"));
        }
        // Reached only after a change of status, so a cancelled request gets a response date as
        // well.
        request->respondedAt = now;
        return ok(connectionJson(*request, user.id));
    }
    if (first == QLatin1String("contacts") && path.size() == 1) {
        QJsonArray contacts;
        for (const Connection& connection : std::as_const(connections_)) {
            if (connection.status == QLatin1String("ACTIVE") &&
                (connection.requester == user.id || connection.addressee == user.id)) {
                contacts.append(connectionJson(connection, user.id));
            }
        }
        return ok(QJsonObject{{QStringLiteral("contacts"), contacts}});
    }
    if (first == QLatin1String("contacts") && path.size() == 3) {
        Connection* contact = connection(path.value(1));
        // Unknown, no longer active and other people's connections are refused alike, so deleting
        // a contact twice gives this failure the second time.
        if (!contact || contact->status != QLatin1String("ACTIVE") ||
            (contact->requester != user.id && contact->addressee != user.id)) {
            return fail(QStringLiteral("friend_connection_not_active"));
        }
        if (path.value(2) == QLatin1String("permissions")) {
            // The current value is the default, so a body without a boolean "muted" leaves the
            // flag as it was.
            contact->muted = body.value(QLatin1String("muted")).toBool(contact->muted);
        } else if (path.value(2) == QLatin1String("delete")) {
            // The record stays in the list with its new status; it drops out of the contacts, and
            // the pair may ask each other again.
            contact->status = QStringLiteral("DELETED");
        } else {
            return notFound();
        }
        return ok(connectionJson(*contact, user.id));
    }
    if (first == QLatin1String("reminders") && path.size() == 1 && method == "GET") {
        const qsizetype limit = query.value(QStringLiteral("limit"), QStringLiteral("10")).toLongLong();
        const qsizetype offset = query.value(QStringLiteral("offset"), QStringLiteral("0")).toLongLong();
        QJsonArray list;
        qsizetype index = 0;
        for (const Reminder& reminder : std::as_const(reminders_)) {
            if (reminder.sender != user.id && reminder.receiver != user.id) {
                continue;
            }
            // The index counts only the caller's reminders, and it moves on even when the list is
            // full. With five reminders, offset 2 and limit 2, indexes 0 and 1 are passed over, 2
            // and 3 are listed, and 4 finds the list full. Text that is no number reads as 0, so
            // such a limit gives an empty list.
            if (index++ >= offset && list.size() < limit) {
                list.append(reminderJson(reminder, user.id));
            }
        }
        return ok(QJsonObject{{QStringLiteral("reminders"), list}});
    }
    if (first == QLatin1String("reminders") && path.size() == 1 && method == "POST") {
        const QString key = body.value(QLatin1String("idempotency_key")).toString();
        QJsonArray created;
        // A repeated key gets the stored answer of the first call and adds no reminders. The
        // answer shows them as they were when created, even if one has been cancelled since.
        if (idempotentAnswers_.contains(key)) {
            for (const QJsonObject& reminder : idempotentAnswers_.value(key)) {
                created.append(reminder);
            }
            return ok(QJsonObject{{QStringLiteral("reminders"), created}});
        }
        const auto scheduledAt = readDate(body.value(QLatin1String("scheduled_at")));
        // Checked ahead of the loop, so an unreadable date creates nothing.
        if (!scheduledAt) {
            return Response::json(
                400, failure(QStringLiteral("C000302"), QStringLiteral("Illegal request"), QString()));
        }
        QList<QJsonObject> answers;
        for (const QJsonValue& id : body.value(QLatin1String("recipient_connection_ids")).toArray()) {
            Connection* contact = connection(id.toString());
            if (!contact || contact->status != QLatin1String("ACTIVE") ||
                (contact->requester != user.id && contact->addressee != user.id)) {
                return fail(QStringLiteral("friend_connection_not_active"));
            }
            // The connection does not say who is writing, so the receiver is whichever side is not
            // the caller.
            const QString receiver = contact->requester == user.id ? contact->addressee : contact->requester;
            Reminder& reminder =
                addReminder(user.id, receiver, body.value(QLatin1String("message")).toString(), *scheduledAt);
            // addReminder() sets "UTC", so the zone asked for must be put in before the JSON is
            // made. The reference is used up before the next round adds another reminder.
            reminder.timezone = body.value(QLatin1String("timezone")).toString();
            answers.append(reminderJson(reminder, user.id));
            created.append(answers.last());
        }
        // Stored after the loop, so only a call that went through for all its recipients is
        // replayed.
        idempotentAnswers_.insert(key, answers);
        return ok(QJsonObject{{QStringLiteral("reminders"), created}});
    }
    if (first == QLatin1String("reminders") && path.size() == 3 && path.value(2) == QLatin1String("cancel")) {
        for (Reminder& reminder : reminders_) {
            // Only the sender can cancel. An unknown id, or one sent by someone else, falls out of
            // the loop to the same reason as a reminder that is already cancelled.
            if (reminder.id == path.value(1) && reminder.sender == user.id) {
                if (reminder.status != QLatin1String("SCHEDULED")) {
                    return fail(QStringLiteral("friend_reminder_not_cancellable"));
                }
                // Both states change together: the status stops a second cancel, and the delivery
                // state shows the same outcome to either side.
                reminder.status = QStringLiteral("CANCELLED");
                reminder.deliveryState = QStringLiteral("CANCELLED");
                return ok(reminderJson(reminder, user.id));
            }
        }
        return fail(QStringLiteral("friend_reminder_not_cancellable"));
    }
    if (first == QLatin1String("deliveries") && path.value(1) == QLatin1String("due") && method == "GET") {
        const qsizetype limit = query.value(QStringLiteral("limit"), QStringLiteral("20")).toLongLong();
        // A client may name the moment to ask about; text that cannot be read counts as if it were
        // absent, and the backend's own clock is used.
        const QDateTime at = query.contains(QStringLiteral("now"))
                                 ? readDate(query.value(QStringLiteral("now"))).value_or(now)
                                 : now;
        QJsonArray due;
        for (Reminder& reminder : reminders_) {
            // CLAIMED stays open, so a client that fetched a reminder but never reported on it
            // gets it again at the next call. SNOOZED is open too, held back only by its later
            // time.
            const bool open = reminder.deliveryState == QLatin1String("SCHEDULED") ||
                              reminder.deliveryState == QLatin1String("CLAIMED") ||
                              (reminder.deliveryState == QLatin1String("SNOOZED"));
            // With 25 due and a limit of 20, the first 20 in list order are claimed and the other
            // 5 stay untouched; under Flood all 25 are. The comparison includes the exact moment,
            // so a reminder for 9:00 is due at 9:00.
            if (reminder.receiver == user.id && reminder.status == QLatin1String("SCHEDULED") && open &&
                reminder.scheduledAt <= at && (due.size() < limit || hostility_ == Hostility::Flood)) {
                // Set before the JSON is made, so the answer already says CLAIMED. This GET
                // therefore changes state.
                reminder.deliveryState = QStringLiteral("CLAIMED");
                due.append(reminderJson(reminder, user.id));
            }
        }
        return ok(QJsonObject{{QStringLiteral("deliveries"), due}});
    }
    // The path is deliveries/<delivery id>/<action>, with the delivery id and not the reminder id.
    // The action is looked at only once the caller's delivery is found, so an unknown id gives the
    // state failure whatever the action.
    if (first == QLatin1String("deliveries") && path.size() == 3) {
        for (Reminder& reminder : reminders_) {
            if (reminder.deliveryID != path.value(1) || reminder.receiver != user.id) {
                continue;
            }
            const QString action = path.value(2);
            static const QMap<QString, QString> states{
                {QStringLiteral("shown"), QStringLiteral("SHOWN")},
                {QStringLiteral("dismissed"), QStringLiteral("DISMISSED")},
                {QStringLiteral("snoozed"), QStringLiteral("SNOOZED")},
                {QStringLiteral("accepted"), QStringLiteral("ACCEPTED")},
                {QStringLiteral("rejected"), QStringLiteral("REJECTED")},
                {QStringLiteral("added-to-today"), QStringLiteral("ADDED_TO_TODAY")},
                {QStringLiteral("skipped"), QStringLiteral("SKIPPED")}};
            if (!states.contains(action)) {
                return fail(QStringLiteral("delivery_action_invalid"));
            }
            if (action == QLatin1String("snoozed")) {
                const auto until = readDate(body.value(QLatin1String("snooze_until")));
                if (until) {
                    // Moving the time is what makes a snooze work, since the due call compares
                    // scheduledAt: a reminder for 9:00 snoozed until 9:10 is left out at 9:05 and
                    // comes back at 9:10. Without a readable date the old time stands and it is
                    // due again at once.
                    reminder.scheduledAt = *until;
                }
            }
            // Only the delivery state changes; the reminder's status stays as it is. Apart from
            // SNOOZED, the states in the map are not open, so the due call stops returning the
            // reminder.
            reminder.deliveryState = states.value(action);
            return ok(reminderJson(reminder, user.id));
        }
        return fail(QStringLiteral("delivery_action_state_invalid"));
    }
    // Also takes known first segments with a method or segment count that no branch above accepts.
    return notFound();
}

} // namespace vellomark::test
