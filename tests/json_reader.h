// A small JSON reader for the tests: enough to take the program's JSON Lines apart and to refuse
// anything that is not well-formed JSON.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct Json {
  enum Kind { null, boolean, number, string, array, object } kind = null;
  bool flag = false;
  double value = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;
  const Json &operator[](const std::string &key) const { return members.at(key); }
  const Json &operator[](std::size_t index) const { return items.at(index); }
};

// Parses one JSON text; throws std::runtime_error when it is not well-formed.
Json parse_json(const std::string &text);

// Splits one CSV record set (RFC 4180 quoting) into rows of fields.
std::vector<std::vector<std::string>> parse_csv(const std::string &text);

}  // namespace testing_support
