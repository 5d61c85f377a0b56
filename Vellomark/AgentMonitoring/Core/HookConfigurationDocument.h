#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vellomark {

// An agent's hook configuration file, read so that a change writes back the user's own text.
//
// The file is read as a JSON object (a UTF-8 byte-order mark before it is allowed). Qt's JSON
// reader turns every number into a double or a 64-bit integer, refuses one beyond the range
// of a double and keeps only the last of two equal keys: such numbers are set aside before
// the text is read (each stands in the object as a marker string), and equal keys within one
// object are reported, so that the caller can leave the file alone.
//
// A changed root is written back as an edit of the text read: members and elements that did
// not change keep their bytes (spelling of numbers and strings, member order, indentation,
// line ends, a byte-order mark, whatever lies outside the root); members that left are cut
// out with their separator, and new members and elements are written in the file's own
// style (its indentation, its line ends, its spacing around the colon), objects of a member
// after the members already there, elements of an array after the elements already there
// or in the place of one that left.
class HookConfigurationDocument {
public:
    // Reads `data`; nothing when it is not a JSON object.
    static std::optional<HookConfigurationDocument> read(const QByteArray& data);

    // The top-level object, numbers set aside standing as their markers.
    const QJsonObject& root() const { return root_; }
    // Whether some object of the file holds the same key twice (after unescaping).
    bool hasDuplicateKeys() const { return hasDuplicateKeys_; }
    // The text read.
    const QByteArray& text() const { return text_; }

    // The text read changed to hold `root` (this document's root, changed).
    QByteArray edited(const QJsonObject& root) const;

private:
    class Editor;

    QByteArray text_;
    QJsonObject root_;
    bool hasDuplicateKeys_ = false;
    // The marker strings start with this; the index of the number follows.
    QString markerPrefix_;
    QList<QByteArray> numbers_;
};

} // namespace vellomark
