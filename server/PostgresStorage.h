#pragma once
// Storage in a PostgreSQL database that several server processes may share: changes of
// one user are serialised by a row lock on the user's account, and the schema migrations
// by an advisory lock, so processes starting together migrate once.
#include <memory>
#include <string>

#include "server/Storage.h"

namespace orvane::server {

std::unique_ptr<Storage> openPostgresStorage(const std::string& connectionUri);

}  // namespace orvane::server
