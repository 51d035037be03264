// The desktop's "Open with" pieces: Exec lines into argument lists (no shell, field codes
// expanded), the applications of a MIME type from desktop entries, MIME caches and
// mimeapps.list files the test writes, and file types by content.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/desktop/ExecLine.h"
#include "platform/desktop/OpenWith.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::writeText;

namespace {

using Args = std::optional<std::vector<std::string>>;

TEST(ExecLine, FieldCodesAndQuotingBecomeWholeArguments) {
  desktop::DesktopEntry entry;
  entry.name = "Viewer";
  entry.icon = "viewer-icon";
  entry.file = "/usr/share/applications/viewer.desktop";
  const std::string file = "/tmp/My Photos/a;b $(rm -rf ~).JPG";
  struct Case {
    const char* exec;
    Args expected;
  };
  // nullopt means the Exec line is refused. %i yields two arguments, "--icon" and the icon's name,
  // whereas %c expands inside the argument it stands in. %d and %m vanish without leaving an empty
  // argument.
  const Case cases[] = {
      {"viewer %f", std::vector<std::string>{"viewer", file}},
      {"viewer %F", std::vector<std::string>{"viewer", file}},
      {"viewer %U", std::vector<std::string>{"viewer", "file:///tmp/My%20Photos/a%3Bb%20%24%28rm%20-rf%20~%29.JPG"}},
      {"viewer --name=%c %i %k", std::vector<std::string>{"viewer", "--name=Viewer", "--icon", "viewer-icon",
                                                          "/usr/share/applications/viewer.desktop", file}},
      {"\"/opt/My Viewer/bin/view\" --title \"say \\\"hi\\\" \\$HOME\" %f",
       std::vector<std::string>{"/opt/My Viewer/bin/view", "--title", "say \"hi\" $HOME", file}},
      {"sh -c 'echo %f'", std::vector<std::string>{"sh", "-c", "echo " + file}},
      {"viewer 100%% %d %m", std::vector<std::string>{"viewer", "100%", file}},  // no file code: appended
      {"viewer %x", std::nullopt},                                              // unknown code
      {"viewer \"unterminated", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    entry.exec = c.exec;
    EXPECT_EQ(desktop::execArgumentsForFile(entry, file), c.expected) << c.exec;
  }
}

class OpenWithTest : public testing_support::IsolatedHome {
 protected:
  desktop::XdgFolders folders;
  fs::path user, system;

  void SetUp() override {
    IsolatedHome::SetUp();
    // These two must stay the "applications" folders of dataHome and dataDirs below, or entries
    // the tests write would not be found.
    user = home / "data/applications";
    system = home / "system/applications";
    folders.configHome = (home / "config").string();
    folders.configDirs = {(home / "etc-xdg").string()};
    folders.dataHome = (home / "data").string();
    folders.dataDirs = {(home / "system").string()};
    // Brings kde-mimeapps.list into the lookup beside the plain mimeapps.list.
    folders.currentDesktops = {"kde"};
    folders.locale = "de_CH.UTF-8";
  }

  // Writes one entry file. The trailing action group has a Name of its own, so a parser that ran
  // past the main group would report "Not this".
  void entry(const fs::path& dir, const std::string& name, const std::string& keys) {
    writeText(dir / name, "[Desktop Entry]\nType=Application\n" + keys + "\n[Desktop Action x]\nName=Not this\n");
  }

  // Keeps the order of the lookup, since the tests check ranking as well as membership.
  std::vector<std::string> ids(const std::string& type, const std::vector<std::string>& excluded = {}) {
    std::vector<std::string> out;
    for (const auto& app : desktop::applicationsForMimeType(type, folders, excluded)) out.push_back(app.id);
    return out;
  }
};

TEST_F(OpenWithTest, DefaultsAddedCachedLessRemovedHiddenAndMissing) {
  entry(system, "viewer.desktop", "Name=Viewer\nName[de]=Betrachter\nName[de_CH]=Bildli\nExec=viewer %f");
  entry(system, "editor.desktop", "Name=Editor\nExec=editor %U");
  entry(system, "gone.desktop", "Name=Gone\nExec=gone %f\nTryExec=/nonexistent/gone");
  entry(system, "hidden.desktop", "Name=Hidden\nExec=hidden %f\nHidden=true");
  entry(system, "shell.desktop", "Name=In a terminal\nExec=less %f\nTerminal=true");
  entry(system, "removed.desktop", "Name=Removed\nExec=removed %f");
  // An entry in a subfolder takes the folder into its id: kde/gallery.desktop is listed as
  // kde-gallery.desktop.
  entry(system / "kde", "gallery.desktop", "Name=Gallery\nExec=gallery %F");
  entry(system, "orvane-share.desktop", "Name=Orvane\nExec=orvane-share %F");
  // The user's copy of an entry hides the system's.
  entry(user, "editor.desktop", "Name=My Editor\nExec=my-editor %f");
  // Of these six for image/jpeg only viewer.desktop survives: gone has no TryExec program, hidden
  // and shell are ruled out by their own keys, removed by the user's list, and orvane-share by the
  // caller's exclusion.
  writeText(system / "mimeinfo.cache",
            "[MIME Cache]\nimage/jpeg=viewer.desktop;gone.desktop;hidden.desktop;shell.desktop;removed.desktop;"
            "orvane-share.desktop;\nimage/png=viewer.desktop;\n");
  writeText(home / "config/kde-mimeapps.list", "[Default Applications]\nimage/jpeg=kde-gallery.desktop;\n");
  writeText(home / "config/mimeapps.list",
            "[Added Associations]\nimage/jpeg=editor.desktop;\n[Removed Associations]\nimage/jpeg=removed.desktop;\n");

  // The desktop's default comes first, then the user's added association, then what the cache
  // offers.
  EXPECT_EQ(ids("image/jpeg", {"orvane-share.desktop"}),
            (std::vector<std::string>{"kde-gallery.desktop", "editor.desktop", "viewer.desktop"}));
  EXPECT_EQ(ids("image/png"), std::vector<std::string>{"viewer.desktop"});
  EXPECT_TRUE(ids("video/quicktime").empty());
  // Nothing is excluded this time, but orvane-share.desktop follows the viewer in the cache, so
  // indices 1 and 2 are still the editor and the viewer.
  const auto apps = desktop::applicationsForMimeType("image/jpeg", folders);
  EXPECT_EQ(apps[1].name, "My Editor");
  // de_CH.UTF-8 matches Name[de_CH] ahead of the broader Name[de], "Betrachter".
  EXPECT_EQ(apps[2].name, "Bildli");

  // Opening starts the entry's program with the file, through the spawner given.
  std::vector<std::string> started;
  // The lambda only records the arguments, so no program is run.
  EXPECT_TRUE(desktop::openFileWith(apps[2], "/tmp/x.JPG", [&](const std::vector<std::string>& argv) {
    started = argv;
    return true;
  }));
  EXPECT_EQ(started, (std::vector<std::string>{"viewer", "/tmp/x.JPG"}));
}

TEST_F(OpenWithTest, FileTypesByTheirContent) {
  const auto write = [&](const char* name, std::string bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the type is read.
    std::ofstream(home / name, std::ios::binary) << bytes;
    return desktop::mimeTypeOfFile((home / name).string());
  };
  // In this and the next four cases the extension is not what decides: JPEG bytes named .png are
  // still image/jpeg.
  EXPECT_EQ(write("QelToSocial.png", std::string("\xFF\xD8\xFF\xE0", 4) + "JFIF"), "image/jpeg");
  EXPECT_EQ(write("a.JPG", std::string("\x89PNG\r\n\x1A\n", 8)), "image/png");
  EXPECT_EQ(write("b.png", std::string("II*\0", 4) + "xxxx"), "image/tiff");
  // The explicit length keeps the leading NULs, which would otherwise end the string at once. The
  // literal is split because \x14 would absorb the "f" of "ftyp" as another hex digit.
  EXPECT_EQ(write("c.MOV", std::string("\0\0\0\x14" "ftypqt  ", 12)), "video/quicktime");
  EXPECT_EQ(write("d.mp4", std::string("\0\0\0\x18" "ftypisom", 12)), "video/mp4");
  // With no known signature the extension decides, and where that says nothing either, as with
  // .bin, the generic type is returned.
  EXPECT_EQ(write("e.tiff", "plain text"), "image/tiff");
  EXPECT_EQ(write("f.bin", "plain text"), "application/octet-stream");
}

}  // namespace
