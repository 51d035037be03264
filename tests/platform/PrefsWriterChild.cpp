// Writes "counter" = 1, 2, 3 ... (plus a large filler value, so each write takes a
// while) into the preferences file given as argv[1] until it is killed. Prints "ready"
// once the first write is durable.
#include <cstdio>
#include <string>

#include "platform/prefs/PreferencesStore.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  prefs::PreferencesStore store(argv[1]);
  const std::string filler(64 * 1024, 'x');
  for (long i = 1;; ++i) {
    store.set("filler", filler + std::to_string(i));
    store.set("counter", std::to_string(i));
    if (i == 1) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
}
