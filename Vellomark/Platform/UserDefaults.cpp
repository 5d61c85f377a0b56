#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <map>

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
    reload();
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
    fileUnreadable_ = false;
    QFile file(filePath_);
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fileUnreadable_ = true;
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fileUnreadable_ = true;
        return;
    }
    values_ = document.object();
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
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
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
    values_.insert(key, value);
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

bool UserDefaults::writeLocked()
{
    const QFileInfo info(filePath_);
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    if (fileUnreadable_) {
        // Keep whatever was there for the user to inspect instead of overwriting it.
        const QString aside = filePath_ + QStringLiteral(".corrupt");
        QFile::remove(aside);
        QFile::rename(filePath_, aside);
        fileUnreadable_ = false;
    }
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(values_).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace vellomark
