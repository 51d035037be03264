// Start-up to a drawn home screen, as a user meets it: each run is a fresh process that
// builds the application the way `orvane` does and reports when the home screen has
// painted for the first time. The parent times from before the start of the process to
// that report, ten runs after one warm-up, and prints the median. Exits 1 over 400 ms.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/EditManager.h"
#include "handoff/HandOffNames.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "ui/shell/AppWiring.h"
#include "ui/shell/HomeScreenPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ShellApplication.h"

extern char** environ;

namespace {

constexpr double kGoalMs = 400;

// Reports the first paint of the home screen on the pipe and leaves.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(int fd) : fd_(fd) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && qobject_cast<orvane::ui::HomeScreenPage*>(watched)) {
      QMetaObject::invokeMethod(qApp, [fd = fd_] {
        const char done = '1';
        [[maybe_unused]] const auto n = ::write(fd, &done, 1);
        QApplication::exit(0);
      }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  int fd_;
};

int runOnce(int argc, char** argv, int fd) {
  QApplication app(argc, argv);
  FirstPaint watcher(fd);
  app.installEventFilter(&watcher);
  orvane::ui::ShellApplication shell(orvane::ui::applicationServices(
      prefs::PreferencesStore::standard(), orvane::sharedEditManager(), orvane::sharedPipelineStateManager(),
      photos::Library::defaultRoot(), orvane::sharedContainerDirectory()));
  shell.becomeTheInstance();
  shell.start({});
  return QApplication::exec();
}

struct Run {
  double wallMs = -1;
  double cpuMs = 0;  // user and system time of the process: what it costs, whatever else runs
};

Run measureOnce(const std::string& self) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const std::string fdText = std::to_string(fds[1]);
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--child"), const_cast<char*>(fdText.c_str()),
                  nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return {};
  ::close(fds[1]);
  char done = 0;
  const bool reported = ::read(fds[0], &done, 1) == 1;
  const auto end = std::chrono::steady_clock::now();
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!reported) return {};
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return {std::chrono::duration<double, std::milli>(end - start).count(), ms(usage.ru_utime) + ms(usage.ru_stime)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return runOnce(1, argv, std::atoi(argv[2]));

  // A private home: a first start of a new user, the same in every run.
  QTemporaryDir home;
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const std::string dir = home.path().toStdString() + "/" + var;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv(var, dir.c_str(), 1);
  }
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

  (void)measureOnce(self);  // warm-up: caches filled, as for a user's second start
  std::vector<double> runs, cpu;
  for (int i = 0; i < 10; ++i) {
    const Run run = measureOnce(self);
    if (run.wallMs < 0) {
      std::fprintf(stderr, "orvane-startup-bench: the home screen was not drawn\n");
      return 1;
    }
    runs.push_back(run.wallMs);
    cpu.push_back(run.cpuMs);
  }
  std::sort(runs.begin(), runs.end());
  std::sort(cpu.begin(), cpu.end());
  const double median = (runs[4] + runs[5]) / 2;
  std::printf("start-up to a drawn home screen (%s): median %.1f ms, fastest %.1f ms, slowest %.1f ms (goal < %.0f ms); "
              "CPU time of the process: median %.1f ms\n",
              getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "display", median, runs.front(), runs.back(),
              kGoalMs, (cpu[4] + cpu[5]) / 2);
  return median < kGoalMs ? 0 : 1;
}
