#pragma once
// The film and tool strips' screenshots: the editor with a photo of the test media in
// the phone and tablet sizes, showing the film strip with its thumbnails, a tool with one
// slider and a tool with two.
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "catalog/EditManager.h"
#include "catalog/PresetManager.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/prefs/PreferencesStore.h"

namespace orvane::ui {

// `work`: a folder of its own for the library; `media`: the test media. Answers the
// number of screenshots that failed.
int saveStripScreenshots(prefs::PreferencesStore& store, EditManager& edit, PipelineStateManager& state,
                         PresetManager& presets, const std::filesystem::path& work, const std::filesystem::path& media,
                         const std::function<void(QWidget&, const QString&)>& save);

}  // namespace orvane::ui
