#include "Platform/UserDefaults.h"

#include "Platform/AppPaths.h"
#include "Platform/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace vellomark {

namespace {

const QString kDataTag = QStringLiteral("$data");
const QString kDateTag = QStringLiteral("$date");

std::optional<QString> taggedText(const QJsonValue& value, const QString& tag)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    if (object.size() != 1 || !object.value(tag).isString()) {
        return std::nullopt;
    }
    return object.value(tag).toString();
}

} // namespace

UserDefaults::UserDefaults(QString filePath) : filePath_(std::move(filePath))
{
    removeLeftoverTemporaryFiles();
    reload();
}

// A temporary file of an atomic write ("<name>.XXXXXX") that is still there belongs to a
// process killed before it renamed the file into place. Matched by hand: this runs on the
// way to the first window, where compiling patterns would cost more than the listing.
void UserDefaults::removeLeftoverTemporaryFiles() const
{
    const QFileInfo info(filePath_);
    const QString prefix = info.fileName() + QLatin1Char('.');
    const auto isLeftover = [&prefix](const QString& name) {
        constexpr qsizetype kSuffixLength = 6;
        if (name.size() != prefix.size() + kSuffixLength || !name.startsWith(prefix)) {
            return false;
        }
        return std::all_of(name.cbegin() + prefix.size(), name.cend(),
                           [](QChar c) { return c.unicode() < 0x80 && (c.isLetter() || c.isDigit()); });
    };
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (isLeftover(name)) {
            QFile::remove(folder.filePath(name));
        }
    }
}

void UserDefaults::setEventLog(EventLog log)
{
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
    if (log_) {
        for (const QString& event : std::exchange(unloggedEvents_, {})) {
            log_(event);
        }
    }
}

void UserDefaults::noteLocked(const QString& event)
{
    constexpr qsizetype kMaxUnlogged = 32;
    if (log_) {
        log_(event);
    } else if (unloggedEvents_.size() < kMaxUnlogged) {
        unloggedEvents_.append(event);
    }
}

QString UserDefaults::standardFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/Vellomark/UserDefaults.json");
}

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<UserDefaults>> instances;
    const QString path = standardFilePath();
    std::lock_guard lock(mutex);
    auto& instance = instances[path];
    if (!instance) {
        instance = std::make_shared<UserDefaults>(path);
    }
    return instance;
}

QString UserDefaults::filePath() const
{
    return filePath_;
}

void UserDefaults::reload()
{
    std::lock_guard lock(mutex_);
    values_ = {};
    fileState_ = FileState::Usable;
    fileCurrent_ = true;
    // Opened without waiting: a FIFO in the file's place would otherwise hold up the start for
    // good. A link to a plain file is read (and written) through.
    const PlainFile::Contents file = PlainFile::read(filePath_);
    switch (file.kind) {
    case PlainFile::Kind::Missing:
        return; // nothing stored yet
    case PlainFile::Kind::NotPlain:
        // Not ours to read or replace: the defaults stand in for its settings.
        fileState_ = FileState::NotAPlainFile;
        noteLocked(QStringLiteral("user_defaults_not_a_plain_file"));
        return;
    case PlainFile::Kind::Unreadable:
        // The settings may be fine; only reading them failed. Never write over them.
        fileState_ = FileState::Unreadable;
        noteLocked(QStringLiteral("user_defaults_read_failed"));
        return;
    case PlainFile::Kind::Plain:
        break;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fileState_ = FileState::Unparsable;
        return;
    }
    values_ = document.object();
}

bool UserDefaults::isNotAPlainFile() const
{
    std::lock_guard lock(mutex_);
    return fileState_ == FileState::NotAPlainFile;
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

QJsonValue UserDefaults::value(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return values_.contains(key) ? values_.value(key) : QJsonValue(QJsonValue::Undefined);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const QJsonValue stored = value(key);
    return stored.isBool() ? std::optional(stored.toBool()) : std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isDouble()) {
        return std::nullopt;
    }
    const double number = stored.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const QJsonValue stored = value(key);
    return stored.isDouble() ? std::optional(stored.toDouble()) : std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QJsonValue stored = value(key);
    return stored.isString() ? std::optional(stored.toString()) : std::nullopt;
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    const auto text = taggedText(value(key), kDataTag);
    if (!text) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

std::optional<QDateTime> UserDefaults::dateValue(const QString& key) const
{
    const auto text = taggedText(value(key), kDateTag);
    if (!text) {
        return std::nullopt;
    }
    QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date.toUTC();
}

bool UserDefaults::setValue(const QString& key, const QJsonValue& value)
{
    std::lock_guard lock(mutex_);
    if (fileState_ == FileState::Usable && fileCurrent_ && values_.contains(key) &&
        values_.value(key) == value) {
        return true;
    }
    values_.insert(key, value);
    return writeLocked();
}

bool UserDefaults::setValues(const QJsonObject& values)
{
    std::lock_guard lock(mutex_);
    bool changed = false;
    for (auto entry = values.begin(); entry != values.end(); ++entry) {
        if (!values_.contains(entry.key()) || values_.value(entry.key()) != entry.value()) {
            values_.insert(entry.key(), entry.value());
            changed = true;
        }
    }
    if (!changed && fileState_ == FileState::Usable && fileCurrent_) {
        return true;
    }
    return writeLocked();
}

bool UserDefaults::setBool(const QString& key, bool value)
{
    return setValue(key, QJsonValue(value));
}

bool UserDefaults::setInteger(const QString& key, qint64 value)
{
    return setValue(key, QJsonValue(value));
}

bool UserDefaults::setDouble(const QString& key, double value)
{
    return setValue(key, QJsonValue(value));
}

bool UserDefaults::setString(const QString& key, const QString& value)
{
    return setValue(key, QJsonValue(value));
}

bool UserDefaults::setData(const QString& key, const QByteArray& value)
{
    return setValue(key, QJsonObject{{kDataTag, QString::fromLatin1(value.toBase64())}});
}

bool UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    return setValue(key, QJsonObject{{kDateTag, value.toUTC().toString(Qt::ISODateWithMs)}});
}

bool UserDefaults::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    if (!values_.contains(key)) {
        return true;
    }
    values_.remove(key);
    return writeLocked();
}

// Keeps a file that could not be parsed for the user to inspect: renamed, never deleted,
// readable and writable by its owner.
bool UserDefaults::moveAsideLocked()
{
    const QString aside = AppPaths::asideFilePath(filePath_, QDateTime::currentDateTimeUtc());
    if (!QFile::rename(filePath_, aside)) {
        return false;
    }
    QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    noteLocked(QStringLiteral("user_defaults_moved_aside"));
    return true;
}

bool UserDefaults::writeLocked()
{
    const bool written = writeFileLocked();
    fileCurrent_ = written;
    if (!written) {
        noteLocked(QStringLiteral("user_defaults_write_failed"));
    }
    return written;
}

bool UserDefaults::writeFileLocked()
{
    if (fileState_ == FileState::Unreadable || fileState_ == FileState::NotAPlainFile ||
        !QDir().mkpath(QFileInfo(filePath_).absolutePath())) {
        return false;
    }
    if (fileState_ == FileState::Unparsable) {
        if (!moveAsideLocked()) {
            return false;
        }
        fileState_ = FileState::Usable;
    }
    // QSaveFile buffers: a write that fails (a full disk) may only show in flush(), and
    // commit() would then still put the short file in place. Check both and keep the old
    // file on any failure.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray contents = QJsonDocument(values_).toJson(QJsonDocument::Indented);
    if (file.write(contents) != contents.size() || !file.flush()) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    return file.commit();
}

} // namespace vellomark
