#include "Platform/UserDefaults.h"

#include "Platform/AppPaths.h"
#include "Platform/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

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

// Creates `folder` and its missing parents as QDir::mkpath() does: 0 when it is there
// afterwards, else the system's error number.
int makeFolders(const QString& folder)
{
    QString current;
    for (const QString& part : QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(current).constData(), 0777) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return QFileInfo(folder).isDir() ? 0 : ENOTDIR;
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
    errorNumber_ = 0;
    // Opened without waiting: a FIFO in the file's place would otherwise hold up the start for
    // good. A link to a plain file is read (and written) through.
    const PlainFile::Contents file = PlainFile::read(filePath_, kMaxFileBytes);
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
        errorNumber_ = file.errorNumber;
        noteLocked(QStringLiteral("user_defaults_read_failed"));
        return;
    case PlainFile::Kind::Plain:
        break;
    }
    if (file.tooLarge) {
        // No settings file the application writes comes near the limit: whatever this is, it
        // is not read, and not ours to replace.
        fileState_ = FileState::TooLarge;
        noteLocked(QStringLiteral("user_defaults_too_large"));
        return;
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

SettingsFileProblem UserDefaults::problem() const
{
    std::lock_guard lock(mutex_);
    using Kind = SettingsFileProblem::Kind;
    switch (fileState_) {
    case FileState::NotAPlainFile:
        return {Kind::NotAPlainFile, 0};
    case FileState::Unreadable:
        return {Kind::Unreadable, errorNumber_};
    case FileState::TooLarge:
        return {Kind::TooLarge, 0};
    case FileState::Usable:
    case FileState::Unparsable:
        break;
    }
    return fileCurrent_ ? SettingsFileProblem{} : SettingsFileProblem{Kind::WriteFailed, errorNumber_};
}

bool UserDefaults::writeAgain()
{
    std::lock_guard lock(mutex_);
    if (fileCurrent_) {
        return true;
    }
    return writeLocked();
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
// readable and writable by its owner. 0, or the system's error number of the rename.
int UserDefaults::moveAsideLocked()
{
    const QString aside = AppPaths::asideFilePath(filePath_, QDateTime::currentDateTimeUtc());
    if (std::rename(QFile::encodeName(filePath_).constData(), QFile::encodeName(aside).constData()) != 0) {
        return errno;
    }
    QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    noteLocked(QStringLiteral("user_defaults_moved_aside"));
    return 0;
}

bool UserDefaults::writeLocked()
{
    const int error = writeFileLocked();
    fileCurrent_ = error == 0;
    if (error != 0) {
        if (fileState_ == FileState::Usable || fileState_ == FileState::Unparsable) {
            errorNumber_ = error;
        }
        noteLocked(QStringLiteral("user_defaults_write_failed"));
    }
    return error == 0;
}

int UserDefaults::writeFileLocked()
{
    switch (fileState_) {
    case FileState::Unreadable:
    case FileState::NotAPlainFile:
    case FileState::TooLarge:
        return EPERM; // never replaced
    case FileState::Usable:
    case FileState::Unparsable:
        break;
    }
    const QFileInfo info(filePath_);
    if (const int made = makeFolders(info.absolutePath()); made != 0) {
        return made;
    }
    if (fileState_ == FileState::Unparsable) {
        if (const int moved = moveAsideLocked(); moved != 0) {
            return moved;
        }
        fileState_ = FileState::Usable;
    }
    // A link to a plain file is written through: the file it leads to is replaced.
    const QString canonical = info.canonicalFilePath();
    const QString target = canonical.isEmpty() ? filePath_ : canonical;
    // A file its owner made read-only stays as it is.
    if (!canonical.isEmpty() && ::access(QFile::encodeName(target).constData(), W_OK) != 0 &&
        errno == EACCES) {
        return EACCES;
    }
    // Written in full and flushed to the disk before it replaces the old file, so a full disk
    // never leaves a short file in its place.
    return AppPaths::replacePrivateFile(target, QJsonDocument(values_).toJson(QJsonDocument::Indented));
}

} // namespace vellomark
