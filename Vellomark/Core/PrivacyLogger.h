#pragma once

#include <QString>

#include <map>
#include <variant>

namespace vellomark {

// A value handed to the privacy logger. Only its key ever reaches the log.
struct PrivacyLogValue {
    struct Redacted {
        bool operator==(const Redacted&) const = default;
    };
    std::variant<QString, qint64, bool, Redacted> value;

    static PrivacyLogValue publicText(QString text) { return {std::move(text)}; }
    static PrivacyLogValue numeric(qint64 number) { return {number}; }
    static PrivacyLogValue boolean(bool flag) { return {flag}; }
    static PrivacyLogValue redacted() { return {Redacted{}}; }

    bool operator==(const PrivacyLogValue&) const = default;
};

using PrivacyLogMetadata = std::map<QString, PrivacyLogValue>;

// The one logger of the application. A call carries an event name and named values;
// only the event name and the sorted value names are written, as
// "event=<name> metadata_keys=<k1,k2,...>", so user text can never reach the log.
// A plain value: copies write to the same destination. Safe on any thread.
class PrivacyLogger {
public:
    // The application's logger: subsystem = the bundle identifier, category "privacy".
    PrivacyLogger();
    PrivacyLogger(QString subsystem, QString category);

    void info(const QString& event, const PrivacyLogMetadata& metadata = {}) const;
    void error(const QString& event, const PrivacyLogMetadata& metadata = {}) const;

    // The line written for an event and its metadata.
    static QString formatLine(const QString& event, const PrivacyLogMetadata& metadata);

    const QString& subsystem() const { return subsystem_; }
    const QString& category() const { return category_; }

private:
    QString subsystem_;
    QString category_;
};

} // namespace vellomark
