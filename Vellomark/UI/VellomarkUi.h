#pragma once

namespace vellomark::ui {

// Makes the view kit ready: registers the bundled symbol icons (the library is static, so
// its resources need an explicit start) and gives the application the kit's default font.
// Call after the QApplication exists; later calls do nothing. The symbol functions also call
// it, so icons work even where nobody did.
void initialiseVellomarkUi();

} // namespace vellomark::ui
