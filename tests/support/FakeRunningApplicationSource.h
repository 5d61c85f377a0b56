#pragma once

#include "Platform/RunningApplicationSource.h"

#include <QSet>

namespace vellomark {

// Running applications set by a test; records every activation asked for and refuses the
// windows it was told to refuse.
class FakeRunningApplicationSource final : public RunningApplicationSource {
public:
    QList<RunningApplication> runningApplications() const override { return applications_; }
    bool activate(const RunningApplication& application) override
    {
        activated_.append(application.windowID);
        return !refused_.contains(application.windowID);
    }

    void setApplications(QList<RunningApplication> applications) { applications_ = std::move(applications); }
    void refuse(quint32 windowID) { refused_.insert(windowID); }
    // The windows asked to activate, in order.
    const QList<quint32>& activated() const { return activated_; }

private:
    QList<RunningApplication> applications_;
    QSet<quint32> refused_;
    QList<quint32> activated_;
};

} // namespace vellomark
