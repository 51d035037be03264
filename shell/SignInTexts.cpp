/*
 * Maps a sign-in outcome to the text for the user. The server address appears only when it was
 * unreachable, and the result's detail is used only for invalid input and server errors.
 */
#include "shell/SignInTexts.h"

namespace orvane {

std::string signInMessage(const SignIn::Result& result, const std::string& serverAddress) {
  using O = SignIn::Outcome;
  switch (result.outcome) {
    case O::SignedIn:
      return "";
    case O::WrongCredentials:
      return "The e-mail address or the password is wrong.";
    case O::EmailTaken:
      return "There is an account with this e-mail address already. Sign in with it instead.";
    case O::RegistrationClosed:
      return "This server does not accept new accounts. Ask its owner for one, or use Orvane on this computer only.";
    case O::Unreachable:
      return "The server at " + serverAddress + " cannot be reached. Check the address and your network connection.";
    case O::RateLimited:
      return "Too many attempts. Wait a minute, then try again.";
    case O::InvalidInput:
      return result.detail.empty() ? "Enter an e-mail address and a password." : result.detail;
    case O::ServerError:
      // The detail "busy" ends the sentence with " (busy)."; without one it ends in a plain full
      // stop.
      return "The server could not sign you in" + (result.detail.empty() ? std::string(".") : " (" + result.detail + ").");
  }
  // Reached only by a value that has no case above.
  return "Signing in failed.";
}

}  // namespace orvane
