#pragma once
// The crash reporter's custom values and recorded errors. They are kept in memory for
// the report and also written to the log, so a support request can quote them.
#include <map>
#include <string>
#include <vector>

namespace diag {

struct RecordedError {
  std::string domain;
  long code = 0;
  std::string description;
};

void setCustomValue(const std::string& key, const std::string& value);
void recordError(const std::string& domain, long code, const std::string& description);

std::map<std::string, std::string> customValues();
std::vector<RecordedError> recordedErrors();

}  // namespace diag
