/*
 * Finds a picture for a provider by trying its desktop entry by identifier, then by name, and last
 * a drawing made here with QPainter. Each source is a replaceable function, and an empty one is
 * skipped. Successes and failures are both remembered, so later requests end at the caches. The
 * lock covers only the caches and is released during the lookups, so the functions in Lookups must
 * bear being called from several threads at once.
 */
#include "UI/AgentProviderIconResolver.h"

#include "Platform/DesktopApplications.h"
#include "UI/Shapes.h"

#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace vellomark {
namespace {

// The drawing code below uses fixed coordinates for this size: the tile runs from 6 to 122 and its
// centre is at 64. Changing the number alone would leave the drawings off centre.
constexpr int kIconPixels = 128;

// Both lists are in order of preference, since the search stops at the first hit. The resource
// string must match one that drawnIcon() compares against, or the provider has no fallback
// picture.
struct ProviderEntry {
    QStringList identifiers;
    QStringList names;
    QString resource;
};

ProviderEntry entryOf(AgentProvider provider)
{
    switch (provider) {
    case AgentProvider::ClaudeCode:
        return {{QStringLiteral("com.anthropic.claudefordesktop")},
                {QStringLiteral("Claude")},
                QStringLiteral("AgentIconClaudeCode")};
    case AgentProvider::Codex:
        return {{QStringLiteral("com.openai.codex"), QStringLiteral("com.openai.chat")},
                {QStringLiteral("Codex"), QStringLiteral("ChatGPT")},
                QStringLiteral("AgentIconCodex")};
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the listed cases.
    case AgentProvider::Cursor:
        break;
    }
    return {{QStringLiteral("com.todesktop.230313mzl4w4u92"), QStringLiteral("com.anysphere.cursor")},
            {QStringLiteral("Cursor")},
            QStringLiteral("AgentIconCursor")};
}

// Later texts are not tried once one resolves. An empty function counts as finding nothing, where
// calling it would throw.
std::optional<QString>
firstResolvedValue(const QStringList& texts,
                   const std::function<std::optional<QString>(const QString&)>& resolve)
{
    if (!resolve) {
        return std::nullopt;
    }
    for (const QString& text : texts) {
        if (auto value = resolve(text)) {
            return value;
        }
    }
    return std::nullopt;
}

// The application by name: its desktop entry under the name as written, then in lower case.
std::optional<QString> findNamedApplication(const QString& name)
{
    if (auto path = findDesktopEntry(name)) {
        return path;
    }
    return findDesktopEntry(name.toLower());
}

std::optional<QImage> iconOfDesktopEntry(const QString& path)
{
    const QString icon = desktopEntryIcon(path);
    if (icon.isEmpty()) {
        return std::nullopt;
    }
    // A desktop entry may name its icon by absolute file path or by theme name, and each needs its
    // own way of loading.
    const QIcon found = QFileInfo(icon).isAbsolute() ? QIcon(icon) : QIcon::fromTheme(icon);
    if (found.isNull()) {
        return std::nullopt;
    }
    // An icon made from a file path is not null even when the file cannot be read; that shows only
    // once pixels are asked for, hence the second null check.
    QImage image = found.pixmap(QSize(kIconPixels, kIconPixels)).toImage();
    return image.isNull() ? std::nullopt : std::optional<QImage>(std::move(image));
}

QImage blankIcon()
{
    QImage image(kIconPixels, kIconPixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the area outside the tile must be cleared.
    image.fill(Qt::transparent);
    return image;
}

void paintTile(QPainter& painter, const QColor& fill)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(ui::continuousRoundedRect(QRectF(6, 6, 116, 116), 28), fill);
}

// A terracotta tile with a white burst of rays.
QImage claudeIcon()
{
    QImage image = blankIcon();
    QPainter painter(&image);
    paintTile(painter, QColor::fromRgbF(0.85f, 0.47f, 0.34f));
    QPen ray(QColor(255, 250, 244), 11, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(ray);
    const QPointF centre(64, 64);
    for (int i = 0; i < 12; ++i) {
        // Twelve rays stand 30 degrees apart, all tilted by 0.13 radians, about 7 degrees.
        const double angle = i * std::numbers::pi / 6 + 0.13;
        // Long and short rays alternate. With the round cap's 5.5 the long ones reach 45.5 from
        // the centre, inside the tile's half width of 58.
        const double outer = (i % 2 == 0) ? 40 : 31;
        painter.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * 9,
                         centre + QPointF(std::cos(angle), std::sin(angle)) * outer);
    }
    return image;
}

// A dark tile with a white command prompt.
QImage codexIcon()
{
    QImage image = blankIcon();
    QPainter painter(&image);
    paintTile(painter, QColor::fromRgbF(0.1f, 0.11f, 0.13f));
    QPen stroke(QColor(250, 250, 247), 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(stroke);
    painter.drawPolyline(QPolygonF({QPointF(36, 42), QPointF(58, 64), QPointF(36, 86)}));
    painter.drawLine(QPointF(68, 88), QPointF(94, 88));
    return image;
}

// A near-black tile with a white pointer arrow.
QImage cursorIcon()
{
    QImage image = blankIcon();
    QPainter painter(&image);
    paintTile(painter, QColor::fromRgbF(0.08f, 0.08f, 0.07f));
    QPainterPath arrow;
    arrow.moveTo(40, 30);
    arrow.lineTo(92, 62);
    arrow.lineTo(66, 68);
    arrow.lineTo(54, 96);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.fillPath(arrow, QColor(250, 250, 247));
    return image;
}

} // namespace

AgentProviderIconResolver::AgentProviderIconResolver()
    : AgentProviderIconResolver(
          Lookups{[](const QString& identifier) { return findDesktopEntry(identifier); },
                  findNamedApplication, iconOfDesktopEntry, &AgentProviderIconResolver::drawnIcon})
{
}

AgentProviderIconResolver::AgentProviderIconResolver(Lookups lookups) : lookups_(std::move(lookups))
{
}

AgentProviderIconResolver& AgentProviderIconResolver::shared()
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static AgentProviderIconResolver resolver;
    return resolver;
}

std::optional<QImage> AgentProviderIconResolver::image(AgentProvider provider)
{
    {
        std::lock_guard guard(lock_);
        if (const auto cached = cachedImages_.find(provider); cached != cachedImages_.end()) {
            return cached->second;
        }
        // A remembered failure ends here, so a provider without any picture does not repeat the
        // desktop search on each request.
        if (missingProviders_.contains(provider)) {
            return std::nullopt;
        }
    }
    const ProviderEntry entry = entryOf(provider);
    std::optional<QString> url = firstResolvedValue(entry.identifiers, lookups_.applicationURL);
    // Names are tried only when no identifier matched. An entry found by identifier but lacking a
    // usable icon leads straight to the drawn image, not to the names.
    if (!url) {
        url = firstResolvedValue(entry.names, lookups_.namedApplicationURL);
    }
    std::optional<QImage> image;
    if (url && lookups_.fileIcon) {
        image = lookups_.fileIcon(*url);
    }
    if (!image && lookups_.assetImage) {
        image = lookups_.assetImage(entry.resource);
    }
    // Threads that missed the cache together each arrive here; the later one just overwrites the
    // entry or repeats the insertion.
    std::lock_guard guard(lock_);
    if (image) {
        cachedImages_[provider] = *image;
    } else {
        missingProviders_.insert(provider);
    }
    return image;
}

std::optional<QImage> AgentProviderIconResolver::drawnIcon(const QString& resourceName)
{
    if (resourceName == QLatin1String("AgentIconClaudeCode")) {
        return claudeIcon();
    }
    if (resourceName == QLatin1String("AgentIconCodex")) {
        return codexIcon();
    }
    if (resourceName == QLatin1String("AgentIconCursor")) {
        return cursorIcon();
    }
    return std::nullopt;
}

} // namespace vellomark
