/*
 * Fits a dust texture to the picture, scales its alpha by the tool's value and blends it with
 * filters held in the pipeline state. The fitted texture is kept in that state and reused until a
 * flag there, or a full-resolution render, asks for a new fit. The texture's name is read from the
 * state too; picking a random one is a separate call.
 */
#include "pipeline/DustStage.h"

#include <cmath>
#include <random>

#include "pipeline/ImageSizing.h"
#include "pipeline/AlphaMatrix.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/image/Canvas.h"
#include "platform/image/io/ImageFile.h"

namespace orvane {
namespace {

// Read when a texture is fitted, not kept: the textures are large and fitting is rare.
img::Bitmap loadTexture(const std::string& name) {
  const auto path = foundation::Bundle::main().pathForResource(name, "");
  // A missing or unreadable file gives an empty bitmap, which GetTextureNoLargeImage turns into an
  // empty image, and the tool is then skipped.
  if (!path) return {};
  auto decoded = img::readImage(*path);
  return decoded ? decoded->bitmap : img::Bitmap();
}


}  // namespace

const std::vector<std::string>& dustTextureNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    // Indices 0 to 7 are the first set and 8 to 19 the second, so index 8 is
    // "Dust&Scratches_2_1.png".
    for (int i = 1; i <= 8; ++i) n.push_back("Dust&Scratches_1_" + std::to_string(i) + ".png");
    for (int i = 1; i <= 12; ++i) n.push_back("Dust&Scratches_2_" + std::to_string(i) + ".png");
    return n;
  }();
  return names;
}

std::string ImageProcessingManager::GetRandomDustTextureName() {
  static std::mt19937 engine{std::random_device{}()};
  std::lock_guard lock(dustMutex_);
  std::uniform_int_distribution<int> pick(0, int(dustTextureNames().size()) - 1);
  // Draws again until the index differs from the last one, so the same texture never comes twice
  // running. This ends only because there is more than one name.
  int index = pick(engine);
  while (index == lastDustIndex_) index = pick(engine);
  lastDustIndex_ = index;
  return dustTextureNames()[std::size_t(index)];
}

// Cuts a centred part out of the texture; a larger `a` makes the cut smaller and the marks bigger.
// For a 3000 x 2000 picture, a 4000 x 4000 texture and a = 1, the cut is 4000 x 2666 from (0,
// 667), drawn at about 0.75 of its size.
img::Image ImageProcessingManager::GetTextureNoLargeImage(double a, img::Size picture, const img::Bitmap& texture) const {
  if (texture.empty() || !(picture.width > 0) || !(picture.height > 0)) return {};
  const double W = picture.width, H = picture.height, tw = texture.width(), th = texture.height();
  long long cw, ch;
  if (W <= H) {
    cw = (long long)std::trunc(((W / H) * tw) / a);
    ch = (long long)std::trunc(th / a);
  } else {
    cw = (long long)std::trunc(tw / a);
    ch = (long long)std::trunc((th / (W / H)) / a);
  }
  if (cw <= 0 || ch <= 0) return {};
  const double x = tw * 0.5 - double(cw / 2), y = th * 0.5 - double(ch / 2);
  // The cut stretched to fill the canvas: the whole texture drawn scaled so that the
  // cut lands on the canvas, which clips the rest.
  const double sx = W / double(cw), sy = H / double(ch);
  img::Canvas canvas({W, H}, 1, texture.colorSpace());
  canvas.drawBitmap(texture, {-x * sx, -y * sy, tw * sx, th * sy});
  return img::Image::fromBitmap(canvas.makeBitmap());
}

img::Image HelperManager::ApplyDustToCIImage(img::Size pictureSize, const img::Image& image, bool hiResExport,
                                             const QELToolContainer& container, PipelineStateManager& state) {
  img::Image picture = image;
  for (const QELTool& tool : container.qelTools) {
    if (tool.toolName != "DUST") continue;
    const float v = state.isRAWMode ? tool.rawCurrentValue : tool.currentValue;
    // A tool at its default adds nothing to the filter chain. RAW mode has its own value and
    // default, and the two pairs must not be mixed.
    if (v == (state.isRAWMode ? tool.rawDefaultValue : tool.defaultValue)) continue;
    const auto prepare = [&] {
      return sharedImageProcessingManager().GetTextureNoLargeImage(1, pictureSize, loadTexture(state.dustTextureName));
    };
    if (hiResExport || state.dustTextureNameChanged || state.viewPortSizeChangedDustSwitch ||
        state.didCropHappenForDust || state.wasCropCancelledForDust) {
      state.didCropHappenForDust = false;
      state.wasCropCancelledForDust = false;
      state.dustTexturePreparedCached = prepare();
      state.dustTextureNameChanged = hiResExport;  // a preview after a full-size render fits again
      state.viewPortSizeChangedDustSwitch = false;
    } else if (!state.dustTexturePreparedCached) {
      // An empty fit isn't kept as an answer: the next call finds no image here and tries again.
      state.dustTexturePreparedCached = prepare();
    }
    const img::Image texture = state.dustTexturePreparedCached;
    if (!texture) continue;  // nothing to lay over (no texture, no picture size)
    // The sign only chooses the blend: -0.4 and 0.4 both give an alpha of 0.4.
    setAlphaScale(*state.colorMatrix1CoreImageDust, texture, std::abs(double(v)));
    const img::Image specks = state.colorMatrix1CoreImageDust->outputImage();
    if (v > 0) {
      // Screening with black changes nothing, so only the light marks show.
      state.screenBlendModeCoreImageDust->setValue("inputImage", specks);
      state.screenBlendModeCoreImageDust->setValue("inputBackgroundImage", picture);
      picture = state.screenBlendModeCoreImageDust->outputImage();
    } else {
      // Inverting makes the texture's black ground white, which multiplying leaves without effect,
      // and its light marks dark.
      state.colorInvertCoreImageDust->setValue("inputImage", specks);
      state.multiplyBlendCoreImageDust->setValue("inputImage", state.colorInvertCoreImageDust->outputImage());
      state.multiplyBlendCoreImageDust->setValue("inputBackgroundImage", picture);
      picture = state.multiplyBlendCoreImageDust->outputImage();
    }
  }
  return picture;
}

}  // namespace orvane
