#pragma once

#include "Platform/SettingsFileProblem.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vellomark {

// A typed key-value store kept in one JSON file (by default
// $XDG_CONFIG_HOME/Vellomark/UserDefaults.json). Keys are flat dotted strings
// ("flightReminders.sound.enabled"). Values keep their JSON type, so a reader that asks
// for a boolean gets nothing when a number is stored. Byte blobs and dates are stored
// tagged: {"$data": "<base64>"} and {"$date": "<ISO 8601 UTC with milliseconds>"}.
//
// Every change is written at once, atomically (a temporary file renamed over the old
// one), so a process killed between two changes loses nothing. Setting a key to the value
// the file already holds for it is no change and writes nothing. A write that fails (a full
// disk) leaves the old file as it was and is reported by the setter; the value set stands in
// memory and goes out with the next write that works (writeAgain() tries at once). A
// temporary file left behind by a killed process is removed when the store is created.
//
// A file that cannot be parsed is left in place until the first change, which first
// moves it aside as "<name>.corrupt-<UTC time>" (a copy per incident, each kept, readable
// by the user). A file that is there but cannot be read (permissions, an I/O error) is
// another matter: its settings may be fine, so it is never replaced; changes are kept in
// memory only and every setter reports failure. The same holds for a place that holds no
// plain file (a FIFO, a folder, a device, or a link to one): it is never waited on, read or
// replaced, and the defaults stand in for the settings (isNotAPlainFile()). So for a file
// larger than kMaxFileBytes, far beyond what the store ever writes: it is not read. A link to
// a plain file is read and written through. problem() tells why what is set is not kept.
//
// Thread-safe. Use `standard()` to share one instance per file within the process.
class UserDefaults {
public:
    // The largest file that is read.
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

    explicit UserDefaults(QString filePath);

    // The shared instance for the current $XDG_CONFIG_HOME (resolved at each call, so a
    // test that points XDG_CONFIG_HOME elsewhere gets a fresh store for that place).
    static std::shared_ptr<UserDefaults> standard();
    static QString standardFilePath();

    QString filePath() const;

    bool contains(const QString& key) const;
    // The raw stored value; QJsonValue::Undefined when absent.
    QJsonValue value(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    // Only JSON numbers without a fractional part that fit in 64 bits.
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;

    // Each setter returns false when the file could not be written; the new value is
    // kept in memory either way.
    bool setValue(const QString& key, const QJsonValue& value);
    bool setBool(const QString& key, bool value);
    bool setInteger(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setString(const QString& key, const QString& value);
    bool setData(const QString& key, const QByteArray& value);
    bool setDate(const QString& key, const QDateTime& value);
    // Several values, stored in one write of the file (every write waits for the disk).
    bool setValues(const QJsonObject& values);
    bool remove(const QString& key);

    // Reads the file again, dropping what is in memory.
    void reload();
    // Whether the file's place holds something other than a plain file, so that nothing set
    // is kept beyond this process.
    bool isNotAPlainFile() const;
    // Why what is set is not in the file now; Kind::None while it is.
    SettingsFileProblem problem() const;
    // Writes the file again when the last write failed (the quit's last try). True when the
    // file holds what is set; nothing is written over a file that is never replaced.
    bool writeAgain();

    // Where problems with the file go, by event name ("user_defaults_read_failed",
    // "user_defaults_moved_aside", "user_defaults_write_failed",
    // "user_defaults_not_a_plain_file", "user_defaults_too_large"). Problems met before a
    // log is set are handed to it when it is set. Called with the store's lock held.
    using EventLog = std::function<void(const QString& event)>;
    void setEventLog(EventLog log);

private:
    enum class FileState { Usable, Unreadable, Unparsable, NotAPlainFile, TooLarge };

    bool writeLocked();
    // 0 when the file was written, else the system's error number.
    int writeFileLocked();
    int moveAsideLocked();
    void removeLeftoverTemporaryFiles() const;
    void noteLocked(const QString& event);

    QString filePath_;
    mutable std::mutex mutex_;
    QJsonObject values_;
    FileState fileState_ = FileState::Usable;
    // Whether the file holds what values_ holds (false after a write that failed).
    bool fileCurrent_ = true;
    // The error number of the failed read, or of the last write that failed.
    int errorNumber_ = 0;
    EventLog log_;
    QStringList unloggedEvents_;
};

} // namespace vellomark
