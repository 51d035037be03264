/*
 * Connects the picker to the main window through two hooks, and returns null after a warning when
 * the library cannot be opened.
 */
#include "ui/picker/PickerPage.h"

#include <QMessageBox>

#include "ui/picker/PickerNavigationController.h"
#include "ui/shell/MainWindow.h"

namespace orvane::ui {

std::function<QWidget*(MainWindow&)> pickerPageFactory() {
  return [](MainWindow& window) -> QWidget* {
    PickerNavigationController::Hooks hooks;
    // Both hooks hold the window by reference, so it must outlive the page.
    hooks.handOver = [&window](const photos::Asset& asset) { window.openEditorForAsset(asset); };
    hooks.close = [&window] { window.dismissTop(); };
    std::string error;
    auto* page = makePickerNavigationController(window.services().libraryRoot, std::move(hooks), &error);
    if (!page) QMessageBox::warning(&window, "", QString::fromStdString(error));
    return page;
  };
}

}  // namespace orvane::ui
