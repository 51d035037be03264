#pragma once
// What the sign-in dialog tells the user about each answer of the server.
#include <string>

#include "handoff/SignIn.h"

namespace orvane {

// "" for a successful sign-in.
std::string signInMessage(const SignIn::Result& result, const std::string& serverAddress);

}  // namespace orvane
