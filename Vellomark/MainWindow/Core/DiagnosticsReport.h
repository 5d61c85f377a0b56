#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace vellomark {

// One line of the diagnostics report. Every item gets a fresh id when a report is built.
struct DiagnosticsItem {
    QUuid id;
    QString title;
    QString value;
    QString systemImage;

    bool operator==(const DiagnosticsItem&) const = default;
};

// The privacy-safe status summary: counts and settings only, never task text, recognised
// text, paths, keys or identifiers.
struct DiagnosticsReport {
    QList<DiagnosticsItem> items;

    // "Title: value" per item, joined by a line feed, none after the last line.
    QString asText() const;

    bool operator==(const DiagnosticsReport&) const = default;
};

} // namespace vellomark
