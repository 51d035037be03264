// orvane-cli: Orvane's engine and data from the command line.
#include <CLI/CLI.hpp>
#include <iostream>

#include "apps/orvane-cli/CatalogCommands.h"

int main(int argc, char** argv) {
  CLI::App app{"orvane-cli: Orvane's film-emulation engine and data from the command line"};
  app.require_subcommand(1);

  bool video = false, raw = false;
  auto* tools = app.add_subcommand("tools", "List the adjustment tools with their ranges and defaults");
  tools->add_flag("--video", video, "The tools of a video session");
  tools->add_flag("--raw", raw, "The values used while a RAW photo is edited");

  auto* edits = app.add_subcommand("edits", "The saved edits (MY EDITS)");
  edits->require_subcommand(1);
  auto* editsList = edits->add_subcommand("list", "List the saved edits in strip order");
  std::string editName;
  auto* editsShow = edits->add_subcommand("show", "Print one saved edit as JSON");
  editsShow->add_option("edit", editName, "The edit's name or identifier")->required();

  auto* settings = app.add_subcommand("settings", "Show the stored settings");
  auto* whatsNew = app.add_subcommand("whatsnew", "List the announced features");

  CLI11_PARSE(app, argc, argv);

  if (*tools) return orvane::cli::listTools(std::cout, video, raw);
  if (*editsList) return orvane::cli::listEdits(std::cout);
  if (*editsShow) return orvane::cli::showEdit(std::cout, editName);
  if (*settings) return orvane::cli::listSettings(std::cout);
  if (*whatsNew) return orvane::cli::listWhatsNew(std::cout);
  return 0;
}
