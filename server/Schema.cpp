/*
 * Holds the SQL that builds the tables, as an ordered list of steps, and turns the stored text of
 * a record's fields back into a map. A storage remembers how many steps it has applied and runs
 * those after them, so a step's position in the list is part of the stored state.
 */
#include "server/Storage.h"

#include <nlohmann/json.hpp>

namespace orvane::server {

// New steps belong at the end: a database that has applied two steps resumes at index 2, so an
// edit to an earlier string would not reach it.
const std::vector<std::string>& schemaMigrations() {
  static const std::vector<std::string> steps = {
      R"(CREATE TABLE accounts (
           apple_id TEXT PRIMARY KEY,
           email TEXT NOT NULL UNIQUE,
           password_hash TEXT NOT NULL);
         CREATE TABLE tokens (
           token_hash TEXT PRIMARY KEY,
           apple_id TEXT NOT NULL,
           expires_at BIGINT NOT NULL);
         CREATE INDEX tokens_by_user ON tokens (apple_id);
         CREATE TABLE edits (
           apple_id TEXT NOT NULL,
           uuid TEXT NOT NULL,
           body TEXT NOT NULL,
           edit_order BIGINT NOT NULL,
           content_at BIGINT NOT NULL,
           order_at BIGINT NOT NULL,
           deleted INTEGER NOT NULL,
           PRIMARY KEY (apple_id, uuid));
         CREATE TABLE units (
           apple_id TEXT NOT NULL,
           unit_key TEXT NOT NULL,
           PRIMARY KEY (apple_id, unit_key));
         CREATE TABLE records (
           apple_id TEXT NOT NULL,
           record_type TEXT NOT NULL,
           record_name TEXT NOT NULL,
           fields TEXT NOT NULL,
           PRIMARY KEY (apple_id, record_type, record_name));)",
      R"(CREATE TABLE sign_in_failures (
           failure_key TEXT PRIMARY KEY,
           window_start BIGINT NOT NULL,
           failures INTEGER NOT NULL);
         CREATE INDEX sign_in_failures_by_start ON sign_in_failures (window_start);)",
  };
  return steps;
}

std::map<std::string, std::string> recordFieldsFromText(const std::string& text) {
  // With exceptions off, malformed text gives a discarded value, which is not an object, so the
  // map stays empty.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  std::map<std::string, std::string> fields;
  // Values that are not strings are dropped: {"a":"x","b":3} gives only a.
  if (json.is_object())
    for (const auto& [name, value] : json.items())
      if (value.is_string()) fields.emplace(name, value.get<std::string>());
  return fields;
}

}  // namespace orvane::server
