// Several orvane-cli processes at once, as the application, the command line and a batch
// script run side by side for one user: none may lose another's export or grain.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageWriter.h"
#include "tests/support/TempDir.h"

// POSIX leaves this declaration to the program; through it the spawned processes receive this
// process's environment.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// A file that is missing or empty gives an empty string, so callers cannot tell the two apart.
std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One orvane-cli process, its standard output and error kept in files.
class CliProcess {
 public:
  // Starts the process and returns without waiting, which is what lets several overlap. The
  // arguments go over as an array, with no shell in between, so spaces in a path need no quoting.
  CliProcess(const fs::path& dir, const std::string& name, const std::vector<std::string>& arguments)
      : out_(dir / (name + ".out")), err_(dir / (name + ".err")) {
    std::vector<std::string> argv{ORVANE_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of argv, which therefore must not change before the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens its own output files, so the parent holds no descriptors to close.
    // Truncating matters where a name is used again: currentFile starts a process called "show"
    // for each asset it looks up.
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // After a failed start pid_ is -1, so running() is false and wait() returns -1 like an
    // abnormal exit.
    if (posix_spawn(&pid_, ORVANE_CLI, &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  // The exit status, -1 when it did not exit normally.
  int wait() {
    // The child is reaped once and its status kept, so wait() may be called again, or after
    // running() has already noticed the end, and still gives the exit status.
    if (pid_ > 0 && waitpid(pid_, &status_, 0) == pid_) pid_ = 0;
    return pid_ == 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  bool running() {
    // With WNOHANG waitpid returns 0 while the child lives, which leaves pid_ as it is. Once the
    // child has ended this call reaps it and stores the status for a later wait().
    if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = 0;
    return pid_ > 0;
  }
  std::string output() const { return readText(out_); }
  std::string errors() const { return readText(err_); }
  // The first line of the output: the identifier an export prints.
  std::string firstLine() const {
    const std::string text = output();
    // Without a line break find gives npos and the whole output is returned.
    return text.substr(0, text.find('\n'));
  }

 private:
  fs::path out_, err_;
  // Above 0: started and not yet reaped; 0: reaped, status_ is valid; -1: never started. A growing
  // vector copies these objects, which is harmless because no destructor acts on the process.
  pid_t pid_ = -1;
  int status_ = 0;
};

// What `orvane-cli library --asset` says of the file behind an identifier.
fs::path currentFile(const fs::path& dir, const fs::path& library, const std::string& id) {
  // Runs a process of its own and waits for it, so the output is complete when it is read. An
  // empty path means that the command failed or printed no such line.
  CliProcess show(dir, "show", {"library", "--asset", id, "--library", library.string()});
  if (show.wait() != 0) return {};
  const std::string text = show.output();
  // The two spaces belong to the label: from "current file:  /a/b.jpg" the path starts right at
  // "/a/b.jpg".
  const std::string label = "current file:  ";
  const auto at = text.find(label);
  if (at == std::string::npos) return {};
  const auto start = at + label.size();
  return text.substr(start, text.find('\n', start) - start);
}

// A photo with detail and flat areas, big enough that writing it takes a while.
fs::path writePhoto(const fs::path& file, int width, int height) {
  img::Bitmap b = img::Bitmap::make(width, height, img::PixelFormat::RGBA8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      // Scaling by the size keeps the ramps within a byte: at width 1600 the last column gives
      // 1599 * 255 / 1600 = 254.
      p[0] = std::uint8_t(x * 255 / width), p[1] = std::uint8_t(y * 255 / height), p[2] = 128, p[3] = 255;
    }
  img::writeImage(b, file, img::WriteFormat::JPEG, img::Properties::object());
  return file;
}

// Mean absolute difference of two pictures of one size, over all colour channels.
double meanDifference(const img::Bitmap& a, const img::Bitmap& b) {
  // Pictures of different sizes give -1, which also fails a check that asks for a minimum
  // difference.
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int c = 0; c < 3; ++c) sum += std::abs(int(a.row(y)[4 * x + c]) - int(b.row(y)[4 * x + c]));
  return sum / (3.0 * a.width() * a.height());
}

// The processes of a test share one library and one temporary directory under the test's home. A
// test starts its exports first and then passes them to expectSaved, which does the waiting.
class ParallelRuns : public testing_support::IsolatedHome {
 protected:
  fs::path library() const { return home / "library"; }
  // Must name the directory the program itself uses: for user id 1000 it is tmp/orvane-1000 under
  // the home.
  fs::path userTemporary() const { return home / "tmp" / ("orvane-" + std::to_string(getuid())); }

  std::vector<std::string> exportPhoto(const fs::path& photo, const std::string& format) const {
    return {"export", photo.string(), "--library", library().string(), "--format", format, "--set", "FADE=20"};
  }

  // Every export succeeded and its asset is in the library with a readable file.
  void expectSaved(std::vector<CliProcess>& exports, bool video) {
    for (auto& run : exports) {
      // A failure is recorded and the loop goes on, so that the remaining processes are still
      // waited for and checked.
      if (run.wait() != 0) {
        ADD_FAILURE() << run.errors();
        continue;
      }
      const std::string id = run.firstLine();
      const fs::path file = currentFile(home.path(), library(), id);
      if (file.empty()) {
        ADD_FAILURE() << "no asset " << id;
        continue;
      }
      if (video) {
        // A movie is checked just for having content, while a photo has to decode.
        EXPECT_GT(fs::file_size(file), 0u) << file;
      } else {
        EXPECT_TRUE(img::readImage(file)) << file;
      }
    }
  }
};

TEST_F(ParallelRuns, PhotoExportsIntoOneLibraryAllArrive) {
  const fs::path photo = writePhoto(home / "photo.jpg", 1600, 1200);
  std::vector<CliProcess> exports;
  // Repeated codes make several processes write the same format at the same time. The loop below
  // takes eight entries.
  const char* formats[] = {"95", "200", "250", "80", "200", "250", "100", "95"};
  for (int i = 0; i < 8; ++i) exports.emplace_back(home.path(), "export" + std::to_string(i), exportPhoto(photo, formats[i]));
  expectSaved(exports, false);
  // Each process took its temporary files along when it ended.
  EXPECT_TRUE(fs::is_empty(userTemporary()));
}

TEST_F(ParallelRuns, AVideoExportKeepsItsMovieWhilePhotosAreExported) {
  const fs::path clip = home / "clip.mov";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=30:duration=6 -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100:duration=6 -c:v libx264 -pix_fmt yuv420p -c:a aac " +
                         clip.string())
                            .c_str()),
            0);
  std::vector<CliProcess> videoExport;
  videoExport.emplace_back(home.path(), "video",
                           std::vector<std::string>{"export", clip.string(), "--library", library().string(), "--code",
                                                    "400", "--set", "GRAIN=30"});
  // The photos start once the movie is being written.
  const auto movieBegun = [&] {
    // The directory may not exist yet, and files may vanish during the walk. With an error code
    // either one ends this walk quietly and the next poll tries again, where an exception would
    // end the test.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(userTemporary(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->path().filename().string().find("Orvane-VIDEO-") != std::string::npos) return true;
    return false;
  };
  // The wait also ends when the export stops running or after a minute, so a broken export cannot
  // hang the test. That is why the movie is looked for once more afterwards.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!movieBegun() && videoExport.front().running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(movieBegun()) << videoExport.front().errors();

  const fs::path photo = writePhoto(home / "photo.jpg", 800, 600);
  std::vector<CliProcess> photoExports;
  // The short pause spreads the starts and exits of the photo processes over the time the movie is
  // being written.
  for (int i = 0; i < 5; ++i) {
    photoExports.emplace_back(home.path(), "photo" + std::to_string(i), exportPhoto(photo, i % 2 ? "250" : "95"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  expectSaved(photoExports, false);
  expectSaved(videoExport, true);
}

TEST_F(ParallelRuns, GrainRendersAllCarryTheirGrain) {
  const fs::path photo = writePhoto(home / "photo.jpg", 480, 360);
  // The baseline is finished before the grain renders start; each of them is compared with it.
  CliProcess plain(home.path(), "plain", {"render", photo.string(), (home / "plain.png").string()});
  ASSERT_EQ(plain.wait(), 0) << plain.errors();
  const auto withoutGrain = img::readImage(home / "plain.png");
  ASSERT_TRUE(withoutGrain);

  // The finest grain has the largest texture file, so the most time between its
  // writing and its reading back.
  constexpr int kRenders = 24;
  std::vector<CliProcess> renders;
  // All renders are started before the first wait, and the index in the name ties each process to
  // its own picture.
  for (int i = 0; i < kRenders; ++i) {
    const std::string out = (home / ("grain" + std::to_string(i) + ".png")).string();
    renders.emplace_back(home.path(), "grain" + std::to_string(i),
                         std::vector<std::string>{"render", photo.string(), out, "--set", "GRAIN=100", "--set",
                                                  "GRAIN:2=-50"});
  }
  for (int i = 0; i < kRenders; ++i) {
    if (renders[i].wait() != 0) {
      ADD_FAILURE() << renders[i].errors();
      continue;
    }
    const auto grained = img::readImage(home / ("grain" + std::to_string(i) + ".png"));
    ASSERT_TRUE(grained);
    // The limit is in 8-bit levels, averaged over all pixels and the three colour channels.
    EXPECT_GT(meanDifference(grained->bitmap, withoutGrain->bitmap), 4.0) << "render " << i << " has no grain";
  }
}

}  // namespace
