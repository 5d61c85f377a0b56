#pragma once

#include "Platform/ProcessTable.h"

#include <QByteArray>

#include <optional>

namespace vellomark {

// The process table as /proc shows it. A process whose entry is missing is Gone only while
// /proc itself answers (its own entry reads); a zombie is Gone as well.
class ProcfsProcessTable final : public ProcessTable {
public:
    explicit ProcfsProcessTable(QByteArray procRoot = QByteArrayLiteral("/proc"));

    Entry entry(qint32 processID) const override;

    // The state letter and start time read from the text of /proc/<pid>/stat; nothing when
    // the text is not in that form. The command name (field 2) may hold any bytes, so the
    // fields are counted after its last ")".
    struct StatFields {
        char state = 0;
        quint64 startTime = 0;
    };
    static std::optional<StatFields> parseStat(const QByteArray& text);

private:
    QByteArray procRoot_;
};

} // namespace vellomark
