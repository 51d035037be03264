// CIScreenBlendMode, CIMultiplyBlendMode, CIOverlayBlendMode, CIDarkenBlendMode and
// CISourceOverCompositing: `inputImage` over `inputBackgroundImage`; the extent is the
// union of the two, and where one is missing the other shows unchanged.
#include <map>

#include "platform/image/engine/Nodes.h"
#include "platform/image/filters/BlendKernels.h"
#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/SimpleFilter.h"

namespace img::filters {

std::shared_ptr<Filter> makeBlendFilter(std::string_view name) {
  static const std::map<std::string_view, engine::BinaryOp> modes = {
      {"CIScreenBlendMode", screenRow},   {"CIMultiplyBlendMode", multiplyRow},
      {"CIOverlayBlendMode", overlayRow}, {"CIDarkenBlendMode", darkenRow},
      {"CISourceOverCompositing", sourceOverRow},
  };
  const auto it = modes.find(name);
  if (it == modes.end()) return nullptr;
  const engine::BinaryOp op = it->second;
  return std::make_shared<SimpleFilter>(
      std::string(name), std::vector<InputSpec>{imageInput(), imageInput("inputBackgroundImage")},
      [op](const SimpleFilter& f) {
        const Image foreground = f.image("inputImage"), background = f.image("inputBackgroundImage");
        if (!foreground || !background) return f.failure("needs inputImage and inputBackgroundImage");
        return Image::fromNode(std::make_shared<engine::BinaryNode>(foreground.node(), background.node(), op));
      });
}

}  // namespace img::filters
