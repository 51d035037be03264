// orvane-cli: Orvane's engine and data from the command line.
#include <CLI/CLI.hpp>
#include <iostream>

#include "apps/orvane-cli/CatalogCommands.h"
#include "apps/orvane-cli/ExportCommand.h"
#include "apps/orvane-cli/FilmLutCommand.h"
#include "apps/orvane-cli/LibraryCommands.h"
#include "apps/orvane-cli/RenderCommand.h"
#include "apps/orvane-cli/SyncCommands.h"
#include "apps/orvane-cli/VideoCommand.h"
#include "platform/foundation/Paths.h"
#include "platform/image/PixelMemory.h"

// Declares the whole command line first, with each option bound to a local variable, then parses
// once and runs the one command that was named. CLI11 keeps references to these variables and
// fills them during the parse, so they must live in this scope, and their values before the parse
// are the defaults for options left out.
int main(int argc, char** argv) {
  // Comes first, before a command can allocate a picture.
  img::keepFreedPictureMemory();
  CLI::App app{"orvane-cli: Orvane's film-emulation engine and data from the command line"};
  // Exactly one command per run; orvane-cli without one is a parse error.
  app.require_subcommand(1);

  bool video = false, raw = false;
  auto* tools = app.add_subcommand("tools", "List the adjustment tools with their ranges and defaults");
  tools->add_flag("--video", video, "The tools of a video session");
  tools->add_flag("--raw", raw, "The values used while a RAW photo is edited");

  auto* edits = app.add_subcommand("edits", "The saved edits (MY EDITS)");
  // A bare "edits" is refused by the parser, so the dispatch below tests only its two children.
  edits->require_subcommand(1);
  auto* editsList = edits->add_subcommand("list", "List the saved edits in strip order");
  std::string editName;
  auto* editsShow = edits->add_subcommand("show", "Print one saved edit as JSON");
  editsShow->add_option("edit", editName, "The edit's name or identifier")->required();

  auto* settings = app.add_subcommand("settings", "Show the stored settings");
  auto* whatsNew = app.add_subcommand("whatsnew", "List the announced features");

  // The vector takes any number of files and folders; required() makes sure there is at least one.
  // An importRoot left empty stands for the user's library.
  std::vector<std::filesystem::path> importPaths;
  std::filesystem::path importRoot;
  auto* import = app.add_subcommand("import", "Copy photos and videos (files or folders) into the photo library");
  import->add_option("paths", importPaths, "Files or folders to import")->required();
  import->add_option("--library", importRoot, "The library folder (default: the user's photo library)");

  // None of the three options is required and they do not exclude each other; showLibrary() gets
  // them as given, with empty fields for those left out.
  orvane::cli::LibraryQuery query;
  auto* library = app.add_subcommand("library", "List the library's albums, the assets of an album, or one asset");
  library->add_option("--album", query.album, "An album's title or identifier: list its assets");
  library->add_option("--asset", query.asset, "An asset's identifier: show its details");
  library->add_option("--library", query.root, "The library folder (default: the user's photo library)");

  orvane::cli::RenderRequest renderRequest;
  auto* render = app.add_subcommand("render", "Render a photo with a film and tool values to JPEG, PNG or TIFF");
  // Positional arguments are filled in the order they are declared, so the input must stay ahead
  // of the output: "render a.heic b.jpg" reads a.heic and writes b.jpg.
  render->add_option("input", renderRequest.input, "The photo (JPEG, HEIC, PNG, TIFF or a camera RAW file)")->required();
  render->add_option("output", renderRequest.output, "The file to write (.jpg, .png, .tif)")->required();
  render->add_option("--film", renderRequest.film, "A film by display name or look-up image name");
  // Repeated values gather in the order typed, which is also the order in which
  // OpenedPhoto::open() applies them.
  render->add_option("--set", renderRequest.sets, "A slider position, e.g. GRAIN=40 or GRAIN:2=-20 (repeatable)");
  render->add_option("--look", renderRequest.look, "A saved look (a preset JSON file)");
  render->add_flag("--preview", renderRequest.preview, "Render the viewport copy instead of the full picture");
  render->add_flag("--date-stamp", renderRequest.dateStamp, "Imprint the date stamp");
  // The leading '!' makes this a negative flag for CLI11: giving --no-lens-corrections stores
  // false, and leaving it out keeps the field's default of true.
  render->add_flag("!--no-lens-corrections", renderRequest.lensCorrections,
                   "RAW photos: leave the lens's distortion, vignetting and colour fringes as shot");
  // The range is checked during the parse, so 1.5 is refused before a photo is opened. Without the
  // option the request's own 0.95 stays.
  render->add_option("--quality", renderRequest.quality, "JPEG quality, 0 to 1")->check(CLI::Range(0.0, 1.0));
  // Shared by render and export. render-video has no --crop, and OpenedPhoto::open() refuses a
  // crop on a movie. The text is not checked here, because parsing it takes the size of the opened
  // photo.
  const char* cropHelp =
      "Crop and straighten: ratio=16:9|4:3|5:4|1:1|4:5|3:4|9:16|photo, angle=DEGREES (-45..45), and optionally "
      "the editor's stored rectangle scale=S,x=X,y=Y,width=W,height=H (pixels of the upright photo from its bottom "
      "left), comma-separated";
  render->add_option("--crop", renderRequest.crop, cropHelp);

  auto* films = app.add_subcommand("films", "List the film catalogue");

  // The look options write into the nested RenderRequest, while the source has a field of its own,
  // since it may be a library identifier instead of a path. No option here sets the quality or the
  // preview, so those keep their defaults.
  orvane::cli::ExportRequest exportRequest;
  auto* exportCommand =
      app.add_subcommand("export", "Render a photo with a look and save it into the photo library (album \"Orvane\")");
  exportCommand->add_option("source", exportRequest.source, "A local identifier of the library, or a photo file")->required();
  exportCommand->add_option("--film", exportRequest.look.film, "A film by display name or look-up image name");
  exportCommand->add_option("--set", exportRequest.look.sets, "A slider position, e.g. GRAIN=40 (repeatable)");
  exportCommand->add_option("--look", exportRequest.look.look, "A saved look (a preset JSON file)");
  exportCommand->add_flag("--date-stamp", exportRequest.look.dateStamp, "Imprint the date stamp");
  exportCommand->add_option("--crop", exportRequest.look.crop, cropHelp);
  exportCommand->add_flag("!--no-lens-corrections", exportRequest.look.lensCorrections,
                          "RAW photos: leave the lens's distortion, vignetting and colour fringes as shot");
  // Taken as plain text without a check, so an unknown code passes the parser and reaches
  // exportPhoto(). Left out, the string is empty, which stands for the saved choice.
  exportCommand->add_option("--format", exportRequest.format, "80, 95, 100 (JPEG), 200 (TIFF), 250 (PNG); default: the saved choice");
  exportCommand->add_flag("--update", exportRequest.update, "Save as new content of the original asset");
  exportCommand->add_option("--library", exportRequest.library, "The photo library folder");
  // The parser cannot know whether the source is a photo or a video, so it accepts --format and
  // --code together.
  exportCommand->add_option("--code", exportRequest.videoCode, "Videos: 280, 300 (HEVC), 350, 400 (H.264), 500 (ProRes)");
  exportCommand->add_flag("--cinematic", exportRequest.cinematic, "Videos: thin to 24 frames per second");

  // As with export, the options of the look go into the nested request; only the code and the
  // thinning belong to the video itself.
  orvane::cli::VideoRequest videoRequest;
  auto* renderVideo = app.add_subcommand("render-video", "Render a movie with a film and tool values, frame by frame");
  renderVideo->add_option("input", videoRequest.look.input, "The movie")->required();
  renderVideo->add_option("output", videoRequest.look.output, "The QuickTime movie to write (.mov)")->required();
  renderVideo->add_option("--film", videoRequest.look.film, "A film by display name or look-up image name");
  renderVideo->add_option("--set", videoRequest.look.sets, "A slider position, e.g. GRAIN=40 (repeatable)");
  renderVideo->add_option("--look", videoRequest.look.look, "A saved look (a preset JSON file)");
  renderVideo->add_flag("--date-stamp", videoRequest.look.dateStamp, "Imprint the date stamp");
  renderVideo->add_option("--code", videoRequest.code, "280, 300 (HEVC), 350, 400 (H.264), 500 (ProRes); default: the saved choice");
  renderVideo->add_flag("--cinematic", videoRequest.cinematic, "Thin the frames to an average of 24 per second");

  std::string lutFilm;
  std::filesystem::path lutFile;
  auto* filmLut = app.add_subcommand("film-lut", "Write a film's colour cube as a .cube file or a HALD .png");
  filmLut->add_option("film", lutFilm, "A film by display name or look-up image name")->required();
  filmLut->add_option("file", lutFile, "The file to write (.cube or .png)")->required();

  // One request serves register, signin and delete. They cannot mix, because exactly one account
  // command is accepted per run. delete has neither --email nor --server, so it leaves both fields
  // empty.
  orvane::cli::AccountRequest accountRequest;
  auto* account = app.add_subcommand("account", "The account on the sync server (password read from standard input)");
  account->require_subcommand(1);
  auto* accountRegister = account->add_subcommand("register", "Create an account on the sync server and sign in");
  auto* accountSignIn = account->add_subcommand("signin", "Sign in to the sync server");
  // Both commands bind the same two fields, which works because only one of them can be parsed in
  // a run.
  for (auto* command : {accountRegister, accountSignIn}) {
    command->add_option("--email", accountRequest.email, "The account's e-mail address")->required();
    command->add_option("--server", accountRequest.server, "The server, e.g. http://127.0.0.1:8787 (default: sync.host)");
  }
  auto* accountLocal = account->add_subcommand("local", "Use a local identity: no server, everything stays here");
  auto* accountDelete = account->add_subcommand("delete", "Delete the account and its edits on the server");
  // Not marked as required, so "account delete" without --yes still parses; the request then
  // carries false and deleteAccount() decides what follows.
  accountDelete->add_flag("--yes", accountRequest.yes, "Confirm the deletion");

  // Unlike edits and account, sync does not require a subcommand: "sync" alone is valid and runs
  // both steps.
  auto* sync = app.add_subcommand("sync", "Send the offline queue to the sync server, then download the edits");
  auto* syncQueue = sync->add_subcommand("queue", "Show the changes waiting in the offline queue");
  auto* syncDownload = sync->add_subcommand("download", "Only download the edits from the server");

  // This macro returns from main by itself after --help or a wrong argument, so nothing below runs
  // in those cases.
  CLI11_PARSE(app, argc, argv);

  // Wrapped in a lambda so that each command's return leads to the clean-up below instead of
  // leaving main. A subcommand tests as true when it was given on the command line.
  const int status = [&] {
    if (*accountRegister) return orvane::cli::registerAccount(std::cout, std::cerr, std::cin, accountRequest);
    if (*accountSignIn) return orvane::cli::signIn(std::cout, std::cerr, std::cin, accountRequest);
    if (*accountLocal) return orvane::cli::useLocalIdentity(std::cout);
    if (*accountDelete) return orvane::cli::deleteAccount(std::cout, std::cerr, accountRequest);
    // The children must be tested before their parent: "sync queue" marks both syncQueue and sync
    // as given, so with sync tested first, merely showing the queue would start a full
    // synchronisation.
    if (*syncQueue) return orvane::cli::showQueue(std::cout);
    if (*syncDownload) return orvane::cli::downloadEdits(std::cout, std::cerr);
    if (*sync) return orvane::cli::synchronise(std::cout, std::cerr);

    // Results go to std::cout and complaints to std::cerr, so "orvane-cli films > films.txt" puts
    // only the table in the file.
    if (*render) return orvane::cli::render(std::cout, std::cerr, renderRequest);
    if (*films) return orvane::cli::listFilms(std::cout, std::cerr);
    if (*renderVideo) return orvane::cli::renderVideo(std::cout, std::cerr, videoRequest);
    if (*exportCommand) return orvane::cli::exportPhoto(std::cout, std::cerr, exportRequest);
    if (*filmLut) return orvane::cli::writeFilmLut(std::cout, std::cerr, lutFilm, lutFile);

    if (*import) return orvane::cli::importIntoLibrary(std::cout, std::cerr, importRoot, importPaths);
    if (*library) return orvane::cli::showLibrary(std::cout, std::cerr, query);

    if (*tools) return orvane::cli::listTools(std::cout, video, raw);
    if (*editsList) return orvane::cli::listEdits(std::cout);
    if (*editsShow) return orvane::cli::showEdit(std::cout, editName);
    if (*settings) return orvane::cli::listSettings(std::cout);
    if (*whatsNew) return orvane::cli::listWhatsNew(std::cout);
    // The parser has already insisted on a command, and each one has its branch above; a new
    // subcommand without a branch would end here and report success without doing anything.
    return 0;
  }();
  // Nothing orvane-cli leaves in its temporary directory is handed to another program,
  // so it goes now rather than after the grace period kept for the application's.
  foundation::removeTemporaryDirectory();
  // The command's own code becomes the exit code, so a script can tell apart, for example, the 1
  // and the 3 of the sync commands.
  return status;
}
