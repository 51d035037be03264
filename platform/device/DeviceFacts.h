#pragma once
// The facts about the machine that behaviour branches on, from one place: the system
// version the product behaves as, physical memory, the hardware model name, and the
// screen (its size in points and its two scales). The version, model and memory can be
// set in the configuration (system.version, device.model, device.memory) so that every
// branch of the rules is reachable; the screen is set by the application from its window.
#include <cstdint>
#include <string>

namespace device {

enum class Idiom { Phone, Tablet };

struct Screen {
  double widthPoints = 390, heightPoints = 844;  // portrait bounds
  double scale = 3;                               // the nominal scale
  double nativeScale = 3;                         // pixels per point of the panel
  Idiom idiom = Idiom::Phone;
};

std::string systemVersion();
// Bytes of physical memory: device.memory when configured, else the machine's.
std::uint64_t physicalMemory();
// device.model when configured (e.g. "iPhone8,1"), else the machine's product name.
std::string hardwareModel();

// The current screen: the last one set, else the command-line default (screen.width,
// screen.height, screen.scale, screen.native-scale, screen.idiom in the configuration,
// else a 390 x 844 phone at scale 3).
Screen mainScreen();
void setMainScreen(const Screen& screen);

}  // namespace device
