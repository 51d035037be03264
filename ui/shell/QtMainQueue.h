#pragma once
// The main queue of the desktop application: blocks posted into Qt's event loop.
#include "platform/dispatch/Block.h"

namespace orvane::ui {

class QtMainQueue final : public dispatch::Queue {
 public:
  void async(dispatch::Block block) override;
};

}  // namespace orvane::ui
