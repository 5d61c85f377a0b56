#pragma once

#include <QFont>
#include <QStringList>

#include <functional>

namespace vellomark::ui {

// The weights the views ask for, lightest first.
enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// Default is the text face; rounded and monospaced are the alternative designs some views name.
enum class FontDesign { standard, rounded, monospaced };

// The families tried in order for a design: Inter for Latin text, Noto Sans CJK SC for Chinese
// (characters Inter lacks fall through to it), then the generic sans-serif fallback.
QStringList fontFamilies(FontDesign design = FontDesign::standard);

QFont::Weight qtWeight(FontWeight weight);

// The view font at `size` points (one point is one logical pixel) in the given weight.
QFont systemFont(qreal size, FontWeight weight = FontWeight::regular,
                 FontDesign design = FontDesign::standard);

// The size in points (logical pixels) that a font made by systemFont() stands for.
qreal fontSizeInPoints(const QFont& font);

// Opens the faces the main window's first page draws with (each size and weight its own
// face: its font file, its shaping tables), most used first, until `enough` answers true
// or all are open. The page's first frame then finds them open. For time the GUI thread
// would otherwise spend waiting.
void openFirstPageFaces(const std::function<bool()>& enough);

} // namespace vellomark::ui
