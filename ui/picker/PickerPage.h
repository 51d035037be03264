#pragma once
// The picker as the window's page: opened from the home screen, it hands the chosen
// asset to the window's editor and closes through the window.
#include <QWidget>
#include <functional>

namespace orvane::ui {

class MainWindow;

std::function<QWidget*(MainWindow&)> pickerPageFactory();

}  // namespace orvane::ui
