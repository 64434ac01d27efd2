// A flat answer: fields in order, each with a snake_case key for JSON and a
// label for people. Printed as "label  value" lines or as one JSON object.
#pragma once

#include <string>
#include <vector>

#include "host/json.h"

namespace host {

struct Record {
  struct Field {
    std::string key;
    std::string label;
    Json value;
  };
  std::vector<Field> fields;

  void Add(const std::string& key, const std::string& label, Json value) {
    fields.push_back({key, label, std::move(value)});
  }
  Json ToJson() const;
};

void PrintRecord(const Record& record, bool json);

}  // namespace host
