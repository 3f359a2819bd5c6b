// The model file: the history of one model as JSON text (next step id, every
// step in order, hidden body and sketch ids), written in one fixed layout and
// read leniently: a missing key or a value of the wrong kind takes its default.
#pragma once

#include "model/feature.h"
#include "model/json.h"
#include "model/model.h"

#include <set>
#include <string>
#include <vector>

namespace nv {

// The whole file text; never fails.
std::string saveModel(int nextId, const std::vector<Feature>& features,
                      const std::set<int>& hiddenBodies, const std::set<int>& hiddenSketches);

// The same for a model: only its nextId and features are read.
std::string saveModel(const Model& model, const std::set<int>& hiddenBodies,
                      const std::set<int>& hiddenSketches);

// Reads a file's text. A rejected file throws std::runtime_error before any
// output changes: bad JSON (the reader's text), or a root that is not an
// object with a "features" array ("The file is not a Norvale model.").
// Otherwise sets nextId, replaces features and empties and refills each
// hidden set given (a null pointer leaves that set alone).
// Numbers that are not finite take the key's default; int fields are
// truncated toward zero and clamped to the range of int.
void loadModel(const std::string& text, int& nextId, std::vector<Feature>& features,
               std::set<int>* hiddenBodies, std::set<int>* hiddenSketches);

// An array of the three numbers x, y, z.
JsonValue vecToJson(V3 v);
// A reference object with all five keys.
JsonValue refToJson(const ShapeRef& ref);
// A reference read with the defaults; a non-object gives the default reference.
ShapeRef refFromJson(const JsonValue& value);
// Index of the first of the four names equal to `text`; 0 when none is.
int nameIndex(const char* const (&names)[4], const std::string& text);
// Inserts every number of the array `hidden[key]`, truncated, into `ids`;
// nothing when `ids` is null or the member is missing or not an array.
void readIdSet(const JsonValue& hidden, const std::string& key, std::set<int>* ids);

}  // namespace nv
