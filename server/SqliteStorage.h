#pragma once
// Storage in one SQLite file, in WAL mode (readers never wait for the writer) with full
// synchronisation, so a committed change survives a crash of the process or the machine.
#include <filesystem>
#include <memory>

#include "server/Storage.h"

namespace orvane::server {

std::unique_ptr<Storage> openSqliteStorage(const std::filesystem::path& file);

}  // namespace orvane::server
