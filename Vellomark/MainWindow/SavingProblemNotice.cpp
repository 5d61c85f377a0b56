#include "MainWindow/SavingProblemNotice.h"

#include "Core/AppCopy.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/LanguageSource.h"
#include "UI/SymbolButton.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStringList>

namespace vellomark {
namespace {

QColor noticeFill()
{
    return ui::srgb(1.0, 0.95, 0.86);
}

QColor noticeText()
{
    return ui::srgb(0.45, 0.27, 0.02);
}

QColor noticeAccent()
{
    return ui::srgb(0.93, 0.55, 0.08);
}

} // namespace

SavingProblemNotice::SavingProblemNotice(ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), language_(language)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 9, 10, 9);
    layout->setSpacing(10);
    layout->addWidget(new ui::SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 15, noticeAccent(),
                                         ui::FontWeight::regular, QSize(18, 18), this),
                      0, Qt::AlignTop);
    label_ = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::medium), noticeText(), 0, this);
    label_->setText(
        [this](const AppCopy& copy) {
            QStringList lines;
            if (problem_ != LocalStoreSavingProblem::None) {
                lines << copy.localStoreSavingProblem(problem_, file_);
            }
            if (settingsProblem_.kind != SettingsFileProblem::Kind::None) {
                lines << copy.settingsNotKept(settingsProblem_, settingsFile_);
            }
            return lines.join(QLatin1Char('\n'));
        },
        language_);
    layout->addWidget(label_, 1);
    close_ = new ui::SymbolButton(QStringLiteral("xmark"), 10, ui::FontWeight::bold, noticeText(),
                                  QSize(22, 22), this);
    close_->setBackdrop(ui::SymbolButton::Backdrop::circle, ui::blackAt(0.06));
    connect(close_, &QAbstractButton::clicked, this, [this] {
        dismissed_ = true;
        refresh();
    });
    layout->addWidget(close_, 0, Qt::AlignTop);
    refresh();
}

void SavingProblemNotice::setProblem(LocalStoreSavingProblem problem)
{
    if (problem == problem_) {
        return;
    }
    // A new problem (or the same one after saving worked again) is news again.
    problem_ = problem;
    if (problem != LocalStoreSavingProblem::None) {
        dismissed_ = false;
    }
    label_->update();
    label_->updateGeometry();
    refresh();
}

void SavingProblemNotice::setFile(const QString& file)
{
    file_ = file;
    label_->update();
    label_->updateGeometry();
}

void SavingProblemNotice::setSettingsProblem(const SettingsFileProblem& problem, const QString& settingsFile)
{
    if (problem == settingsProblem_ && settingsFile == settingsFile_) {
        return;
    }
    // Another reason (or the same one after saving worked again) is news again.
    if (problem.kind != SettingsFileProblem::Kind::None && problem.kind != settingsProblem_.kind) {
        dismissed_ = false;
    }
    settingsProblem_ = problem;
    settingsFile_ = settingsFile;
    label_->update();
    label_->updateGeometry();
    refresh();
}

QString SavingProblemNotice::text() const
{
    return isHidden() ? QString() : label_->text();
}

void SavingProblemNotice::refresh()
{
    setVisible((problem_ != LocalStoreSavingProblem::None ||
                settingsProblem_.kind != SettingsFileProblem::Kind::None) &&
               !dismissed_);
}

void SavingProblemNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), noticeFill());
    painter.fillRect(QRect(0, height() - 1, width(), 1), ui::withOpacity(noticeAccent(), 0.45));
}

} // namespace vellomark
