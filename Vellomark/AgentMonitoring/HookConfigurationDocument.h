#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vellomark {

// An agent's hook configuration file read so that writing it back keeps its meaning.
//
// Qt's JSON reader turns every number into a double or a 64-bit integer and keeps only the
// last of two equal keys: an integer beyond the 64-bit range would lose digits (or change
// its value) on the way back, a number beyond the range of a double would not be read at
// all, and a second "hooks" member would silently replace the first. Here such numbers are
// set aside before the text is read (each stands in the object as a marker string) and
// written back exactly as they were; equal keys within one object are reported, so that the
// caller can leave the file alone.
class HookConfigurationDocument {
public:
    // Reads `data`; nothing when it is not a JSON object.
    static std::optional<HookConfigurationDocument> read(const QByteArray& data);

    // The top-level object, numbers set aside standing as their markers.
    const QJsonObject& root() const { return root_; }
    // Whether some object of the file holds the same key twice (after unescaping).
    bool hasDuplicateKeys() const { return hasDuplicateKeys_; }

    // `root` (this document's root, changed) as pretty-printed JSON with sorted keys,
    // unescaped slashes and one final line feed, each set-aside number back as it was
    // written.
    QByteArray serialised(const QJsonObject& root) const;

private:
    QJsonObject root_;
    bool hasDuplicateKeys_ = false;
    // The marker strings start with this; the index of the number follows.
    QString markerPrefix_;
    QList<QByteArray> numbers_;
};

} // namespace vellomark
