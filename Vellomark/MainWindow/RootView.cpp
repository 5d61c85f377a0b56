#include "MainWindow/RootView.h"

#include "App/AppTerminationState.h"
#include "App/CaptureHotKeyController.h"
#include "App/NotificationHub.h"
#include "Capture/CapturePipelineView.h"
#include "Core/LocalSettingsStore.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vellomark {

RootView::RootView(LocalSettingsStore& settingsStore, CaptureHotKeyController& captureHotKey, QWidget* parent)
    : QWidget(parent), settingsStore_(settingsStore), captureHotKey_(captureHotKey)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    title_ = new QLabel(QStringLiteral("Vellomark"), this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(ui::systemFont(26, ui::FontWeight::bold));
    page_ = new QLabel(this);
    page_->setTextFormat(Qt::PlainText);
    layout->addWidget(title_);
    page_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(page_, 1);

    NotificationHub& hub = NotificationHub::defaultHub();
    const std::pair<QString, Section> pages[] = {
        {NotificationName::openTodayList, Section::Today},
        {NotificationName::openAgentTasks, Section::Today},
        {NotificationName::openDiagnostics, Section::Diagnostics},
        {NotificationName::openFriendReminders, Section::FriendReminders},
    };
    for (const auto& [name, section] : pages) {
        hub.observe(name, this, [this, section = section](const QVariant&) { select(section); });
    }
    hub.observe(NotificationName::startCapturePipeline, this, [this](const QVariant&) {
        ++captureTriggerCounter_;
        select(Section::Capture);
        if (capturePage_ != nullptr) {
            capturePage_->setTriggerCounter(captureTriggerCounter_);
        }
    });
    hub.observe(NotificationName::showOnboardingGuide, this, [this](const QVariant&) {
        if (!AppTerminationState::isTerminating()) {
            select(Section::Onboarding);
        }
    });
    ui::applyLanguage(this, [this](const AppCopy&) { select(section_); });
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    captureHotKey_.registerConfiguredHotKeyIfNeeded();
}

CapturePipelineView* RootView::capturePage() const
{
    return capturePage_;
}

void RootView::setCapturePipelineServices(CapturePipelineServices services)
{
    captureServices_ = std::move(services);
}

void RootView::setFriendRemindersPageFactory(std::function<QWidget*()> factory)
{
    friendRemindersPageFactory_ = std::move(factory);
}

void RootView::select(Section section)
{
    section_ = section;
    const bool showsFriendPage = section == Section::FriendReminders && friendRemindersPageFactory_;
    if (showsFriendPage && friendRemindersPage_ == nullptr) {
        friendRemindersPage_ = friendRemindersPageFactory_();
        static_cast<QVBoxLayout*>(layout())->addWidget(friendRemindersPage_, 1);
    } else if (!showsFriendPage && friendRemindersPage_ != nullptr) {
        friendRemindersPage_->hide();
        friendRemindersPage_->deleteLater();
        friendRemindersPage_ = nullptr;
    }
    const bool showsCapturePage = section == Section::Capture && captureServices_.has_value();
    if (showsCapturePage && capturePage_ == nullptr) {
        capturePage_ = new CapturePipelineView(*captureServices_, captureTriggerCounter_);
        static_cast<QVBoxLayout*>(layout())->addWidget(capturePage_, 1);
    }
    if (capturePage_ != nullptr) {
        capturePage_->setVisible(showsCapturePage);
    }
    // The capture and friend pages bring their own margins.
    const bool showsOwnPage = showsCapturePage || showsFriendPage;
    layout()->setContentsMargins(showsOwnPage ? QMargins() : QMargins(32, 32, 32, 32));
    title_->setVisible(!showsOwnPage);
    page_->setVisible(!showsOwnPage);
    const AppCopy copy = ui::LanguageSource::shared().copy();
    switch (section) {
    case Section::Today:
        page_->setText(copy.pick("Today", "今日"));
        break;
    case Section::Capture:
        page_->setText(copy.pick("Capture", "捕获"));
        break;
    case Section::Diagnostics:
        page_->setText(copy.pick("Diagnostics", "诊断"));
        break;
    case Section::FriendReminders:
        page_->setText(copy.pick("Friend Reminders", "好友提醒"));
        break;
    case Section::Onboarding:
        page_->setText(copy.pick("Getting Started", "新手引导"));
        break;
    }
}

} // namespace vellomark
