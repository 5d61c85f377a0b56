#include "FriendReminders/UI/FriendRemindersView.h"

#include "Core/Clock.h"
#include "FriendReminders/UI/FriendRemindersContent.h"

#include <QVBoxLayout>

namespace vellomark {

FriendRemindersView::FriendRemindersView(FriendRemindersServices services, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("friendRemindersView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Clock& clock = services.clock ? *services.clock : SystemClock::shared();
    content_ = new FriendRemindersContent(*services.store, services.taskStore, clock, this);
    layout->addWidget(content_);
}

} // namespace vellomark
