#pragma once
// The application's start-up and life-cycle rules. The desktop shell calls these from
// its own events (start, window activation, quit) and provides the services below.
#include <functional>

#include "pipeline/PipelineStateManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/prefs/PreferencesStore.h"
#include "shell/WindowLayout.h"

namespace orvane {

class AppDelegate {
 public:
  struct Services {
    prefs::PreferencesStore& store;
    PipelineStateManager& pipelineState;
    const foundation::Bundle& bundle;
    // Builds the root page for the layout and shows the window.
    std::function<void(LayoutKind)> initRootViewController;
    // Keeps the screen from dimming or locking (true) or lets it again (false).
    std::function<void(bool)> setIdleTimerDisabled;
  };

  explicit AppDelegate(Services services) : s_(std::move(services)) {}

  // The start-up sequence: announcements loaded, root screen built for the layout of
  // `windowWidth`, crash-report values set, the idle timer disabled.
  bool didFinishLaunching(double windowWidth);
  void applicationDidBecomeActive();
  void applicationWillResignActive();
  void applicationWillTerminate();

  bool idleTimerDisabled() const { return idleTimerDisabled_; }

 private:
  void setIdleTimerDisabled(bool disabled);

  Services s_;
  bool idleTimerDisabled_ = false;
};

}  // namespace orvane
