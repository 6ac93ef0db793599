// Reading shape files: every problem names the file and the line it is on.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include <glm/gtc/constants.hpp>
#include <yaml-cpp/yaml.h>

#include "tools/shapes/shapes.h"

namespace shapes {
namespace {

// A problem found while reading; carries the line it is on.
struct Problem {
  int line;
  std::string message;
};

// yaml-cpp counts lines from zero, so a node on the file's third line has mark 2 and is reported
// as 3.
int LineOf(const YAML::Node& node) { return node.Mark().line + 1; }

// Unwinds straight to ParseModel, which adds the file name. Being [[noreturn]], it lets the
// readers below end a branch with it and return nothing there.
[[noreturn]] void Fail(const YAML::Node& node, std::string message) { throw Problem{LineOf(node), std::move(message)}; }

float ReadNumber(const YAML::Node& node, const std::string& key) {
  if (!node.IsScalar()) Fail(node, key + ": expected a number");
  try {
    const double number = node.as<double>();
    // yaml-cpp converts .inf and .nan without complaint, so they are turned away here. The Problem
    // thrown inside this try is not a YAML::Exception and so passes by the catch below.
    if (!std::isfinite(number)) Fail(node, key + ": expected a finite number");
    return static_cast<float>(number);
  } catch (const YAML::Exception&) {
    Fail(node, key + ": expected a number, not '" + node.Scalar() + "'");
  }
}

glm::vec3 ReadVector(const YAML::Node& node, const std::string& key) {
  if (!node.IsSequence() || node.size() != 3) Fail(node, key + ": expected a list of three numbers");
  // Each element goes in as its own node, so a bad number in a list spread over several lines is
  // reported on the element's line, not the list's.
  return {ReadNumber(node[0], key), ReadNumber(node[1], key), ReadNumber(node[2], key)};
}

float ReadPositive(const YAML::Node& node, const std::string& key) {
  const float value = ReadNumber(node, key);
  // Tested after the narrowing to float, so a value like 1e-60, which becomes 0, is refused as
  // well.
  if (value <= 0.0f) Fail(node, key + ": must be above 0");
  return value;
}

float ReadNonNegative(const YAML::Node& node, const std::string& key) {
  const float value = ReadNumber(node, key);
  if (value < 0.0f) Fail(node, key + ": must not be below 0");
  return value;
}

bool ReadBool(const YAML::Node& node, const std::string& key) {
  if (!node.IsScalar()) Fail(node, key + ": expected true or false");
  try {
    // yaml-cpp's conversion also takes yes/no and on/off.
    return node.as<bool>();
  } catch (const YAML::Exception&) {
    Fail(node, key + ": expected true or false, not '" + node.Scalar() + "'");
  }
}

// The inverse of LinearToSrgb in mesh.cpp: colours are held linear from here until MeshPart packs
// them into bytes. An sRGB 0.5 becomes about 0.214.
float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

glm::vec3 ReadColor(const YAML::Node& node) {
  const glm::vec3 srgb = ReadVector(node, "color");
  for (int i = 0; i < 3; ++i) {
    if (srgb[i] < 0.0f || srgb[i] > 1.0f) Fail(node, "color: each channel runs from 0 to 1");
  }
  return {SrgbToLinear(srgb.x), SrgbToLinear(srgb.y), SrgbToLinear(srgb.z)};
}

glm::quat ReadRotation(const YAML::Node& node) {
  const glm::vec3 r = glm::radians(ReadVector(node, "rotation"));
  // Angles are in degrees in the file. The rightmost factor acts first: a turn about z, then x,
  // then y, all about fixed axes. Order matters: [90, 90, 0] takes +z to -y, where y before x
  // would take it to +x.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// The keys each shape type takes besides type, color, blend and subtract.
struct TypeKeys {
  const char* name;
  ShapeType type;
  std::set<std::string> required;
  std::set<std::string> optional;
};

// Built once on first use and unchanged after that, so ReadShape can keep a pointer to an entry.
const std::vector<TypeKeys>& ShapeTypes() {
  static const std::vector<TypeKeys> types = {
      {"sphere", ShapeType::Sphere, {"center", "radius"}, {}},
      {"ellipsoid", ShapeType::Ellipsoid, {"center", "radii"}, {"rotation"}},
      {"box", ShapeType::Box, {"center", "size"}, {"round", "rotation"}},
      {"capsule", ShapeType::Capsule, {"a", "b", "radius"}, {"radiusB"}},
      {"cone", ShapeType::Cone, {"base", "tip", "radius"}, {"tipRadius", "round"}},
      {"torus", ShapeType::Torus, {"center", "radius", "thickness"}, {"rotation"}},
  };
  return types;
}

// The text for the unknown-key message. The sets are sorted, so keys come out alphabetically
// within the required and then the optional ones; a capsule gives "a, b, radius, radiusB, color,
// blend, subtract".
std::string KeyList(const TypeKeys& keys) {
  std::string text;
  for (const auto* set : {&keys.required, &keys.optional}) {
    for (const std::string& key : *set) text += (text.empty() ? "" : ", ") + key;
  }
  return text + ", color, blend, subtract";
}

// Finds the type first, as it decides which keys are allowed, then reads the keys in whatever
// order the file has them. Checks that compare several keys wait until the loop is done.
Shape ReadShape(const YAML::Node& node, bool first) {
  if (!node.IsMap()) Fail(node, "a shape is a map: {type: sphere, center: [..], radius: ..}");
  const YAML::Node typeNode = node["type"];
  if (!typeNode) Fail(node, "shape without a type (sphere, ellipsoid, box, capsule, cone, torus)");
  // A type that is a list or map becomes an empty name, matches no entry, and is reported as
  // unknown.
  const std::string typeName = typeNode.IsScalar() ? typeNode.Scalar() : std::string();
  const TypeKeys* keys = nullptr;
  for (const TypeKeys& candidate : ShapeTypes()) {
    if (typeName == candidate.name) keys = &candidate;
  }
  if (keys == nullptr) {
    Fail(typeNode, "unknown shape type '" + typeName + "' (sphere, ellipsoid, box, capsule, cone, torus)");
  }
  Shape shape;
  shape.type = keys->type;
  shape.line = LineOf(node);
  for (const auto& entry : node) {
    const std::string key = entry.first.Scalar();
    const YAML::Node& value = entry.second;
    if (key == "type") continue;
    if (key == "color") {
      shape.color = ReadColor(value);
      shape.hasColor = true;
    } else if (key == "blend") {
      shape.blend = ReadNonNegative(value, key);
    } else if (key == "subtract") {
      shape.subtract = ReadBool(value, key);
      if (shape.subtract && first) Fail(value, "the first shape of a part has nothing to subtract from");
    } else if (!keys->required.contains(key) && !keys->optional.contains(key)) {
      // This test stands ahead of the geometry keys below, so a key that belongs to another type,
      // such as radius on a box, stops here and is not stored unnoticed.
      Fail(entry.first, "unknown key '" + key + "' for a " + keys->name + " (" + KeyList(*keys) + ")");
    } else if (key == "center") {
      shape.center = ReadVector(value, key);
    } else if (key == "a" || key == "base") {
      // A cone shares the capsule's fields: base and tip are kept in a and b, and tipRadius in
      // radiusB.
      shape.a = ReadVector(value, key);
    } else if (key == "b" || key == "tip") {
      shape.b = ReadVector(value, key);
    } else if (key == "radii") {
      shape.radii = ReadVector(value, key);
      if (glm::min(shape.radii.x, glm::min(shape.radii.y, shape.radii.z)) <= 0.0f) Fail(value, "radii: must be above 0");
    } else if (key == "size") {
      shape.size = ReadVector(value, key);
      if (glm::min(shape.size.x, glm::min(shape.size.y, shape.size.z)) <= 0.0f) Fail(value, "size: must be above 0");
    } else if (key == "rotation") {
      shape.rotation = ReadRotation(value);
    } else if (key == "radius") {
      shape.radius = ReadPositive(value, key);
    } else if (key == "radiusB" || key == "tipRadius") {
      shape.radiusB = ReadNonNegative(value, key);
    } else if (key == "thickness") {
      shape.thickness = ReadPositive(value, key);
    } else if (key == "round") {
      shape.round = ReadNonNegative(value, key);
    }
  }
  for (const std::string& key : keys->required) {
    // Asks the node, not the shape, because a field's value cannot tell a missing key from one
    // that was given.
    if (!node[key]) Fail(node, std::string("a ") + keys->name + " needs '" + key + "'");
  }
  // Has to follow the loop, since radius may come last in the file. Looking for the key keeps an
  // explicit radiusB of 0 as a pointed end.
  if (shape.type == ShapeType::Capsule && !node["radiusB"]) shape.radiusB = shape.radius;
  // Equal ends with equal radii pass: that capsule is simply a sphere.
  if (shape.type == ShapeType::Capsule && shape.a == shape.b && shape.radius != shape.radiusB) {
    Fail(node, "a tapered capsule needs two different ends");
  }
  if (shape.type == ShapeType::Cone && shape.a == shape.b) Fail(node, "a cone needs its base and tip apart");
  // size holds full side lengths, so a box of 0.2 by 0.4 by 0.1 takes a round of up to 0.05.
  if (shape.type == ShapeType::Box && shape.round * 2.0f > glm::min(shape.size.x, glm::min(shape.size.y, shape.size.z))) {
    Fail(node["round"], "round: at most half the box's smallest side");
  }
  if (shape.type == ShapeType::Cone && shape.round > 0.0f) {
    const float length = glm::length(shape.b - shape.a);
    // The length limit is strict, the radius limit is not. With length 0.5 and radius 0.3, a round
    // of 0.25 is refused and 0.24 passes.
    if (shape.round * 2.0f >= length || shape.round > shape.radius) Fail(node["round"], "round: too big for the cone");
  }
  // Comes last because the bounds depend on the finished fields, radiusB included. ReadPart's grid
  // check and the mesher's PartBounds both read them.
  SetShapeBounds(shape);
  return shape;
}

// A part name becomes a file name: letters, digits, '_' and '-' only.
bool IsSafeName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    // No dot or slash gets through, so the name stays a single path component. The cast matters
    // because std::isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

Part ReadPart(const YAML::Node& node, float modelCell) {
  if (!node.IsMap()) Fail(node, "a part is a map with name, pivot and shapes");
  Part part;
  part.line = LineOf(node);
  // The model's cell is the default; a cell key in the part replaces it in the loop.
  part.cell = modelCell;
  for (const auto& entry : node) {
    const std::string key = entry.first.Scalar();
    const YAML::Node& value = entry.second;
    if (key == "name") {
      part.name = value.IsScalar() ? value.Scalar() : std::string();
      if (!IsSafeName(part.name)) Fail(value, "name: letters, digits, '_' and '-' only (it names the mesh file)");
    } else if (key == "pivot") {
      part.pivot = ReadVector(value, key);
    } else if (key == "blend") {
      part.blend = ReadNonNegative(value, key);
    } else if (key == "cell") {
      part.cell = ReadPositive(value, key);
    } else if (key == "triangles") {
      const float budget = ReadNumber(value, key);
      // Four triangles make a tetrahedron, the fewest that can close a surface.
      if (budget < 4.0f || budget != std::floor(budget)) Fail(value, "triangles: a whole number, at least 4");
      part.triangles = static_cast<int>(budget);
    } else if (key == "occludes") {
      part.occludes = ReadBool(value, key);
    } else if (key == "shapes") {
      if (!value.IsSequence() || value.size() == 0) Fail(value, "shapes: expected a list of shapes");
      // File order is kept, and only the first shape is barred from subtracting.
      for (std::size_t i = 0; i < value.size(); ++i) part.shapes.push_back(ReadShape(value[i], i == 0));
    } else {
      Fail(entry.first, "unknown key '" + key + "' for a part (name, pivot, blend, cell, triangles, occludes, shapes)");
    }
  }
  if (part.name.empty()) Fail(node, "a part needs a name");
  if (part.shapes.empty()) Fail(node, "part '" + part.name + "' has no shapes");
  // The grid the part is sampled on must fit in memory and in the build's time.
  glm::vec3 low(1e9f), high(-1e9f);
  for (const Shape& shape : part.shapes) {
    low = glm::min(low, shape.boundsMin);
    high = glm::max(high, shape.boundsMax);
  }
  // Follows the sample count in Extract, whose margins also add 5 per axis. A part of 4 by 4 by 4
  // with a cell of 0.01 needs 405 cubed, about 66.4 million samples, and is refused. Doubles keep
  // the product from overflowing.
  const glm::dvec3 cells = glm::dvec3(high - low) / static_cast<double>(part.cell) + 5.0;
  constexpr double kMostSamples = 64e6;
  if (cells.x * cells.y * cells.z > kMostSamples) {
    // The cell at which the bare volume comes to the limit, without the margins; the extra tenth
    // below makes room for them. The 4 by 4 by 4 part gets 0.01, so the message suggests 0.011,
    // which needs about 50 million samples.
    const double smallest = std::cbrt(static_cast<double>(high.x - low.x) * (high.y - low.y) * (high.z - low.z) / kMostSamples);
    char text[160];
    std::snprintf(text, sizeof text, "part '%s': a cell of %g makes too fine a grid for its size; use at least %.3g",
                  part.name.c_str(), part.cell, smallest * 1.1);
    Fail(node, text);
  }
  return part;
}

Model ReadDocument(const YAML::Node& root, const std::string& file) {
  if (!root.IsMap()) Fail(root, "expected 'model:', 'cell:' and 'parts:'");
  Model model;
  model.file = file;
  float cell = 0.01f;
  // Read ahead of the loop because every part takes it as its default, even when 'parts:' stands
  // above 'cell:' in the file. The loop then only has to skip the key.
  if (const YAML::Node node = root["cell"]) cell = ReadPositive(node, "cell");
  for (const auto& entry : root) {
    const std::string key = entry.first.Scalar();
    const YAML::Node& value = entry.second;
    if (key == "model") {
      model.name = value.IsScalar() ? value.Scalar() : std::string();
      if (!IsSafeName(model.name)) Fail(value, "model: letters, digits, '_' and '-' only (it names the mesh folder)");
      const std::string stem = std::filesystem::path(file).stem().string();
      // Ties the mesh folder to the file's name: Girl.yaml must say 'model: Girl', with the same
      // capitals.
      if (model.name != stem) Fail(value, "model '" + model.name + "' in a file named '" + stem + ".yaml'");
    } else if (key == "cell") {
      continue;
    } else if (key == "triangles") {
      const float budget = ReadNumber(value, key);
      if (budget < 4.0f || budget != std::floor(budget)) Fail(value, "triangles: a whole number, at least 4");
      model.triangles = static_cast<int>(budget);
    } else if (key == "occlusion") {
      // Zero is a real setting: it turns the shading off. Left out, the mesher uses a tenth of the
      // model's longest side.
      model.occlusion = ReadNonNegative(value, key);
    } else if (key == "parts") {
      if (!value.IsSequence() || value.size() == 0) Fail(value, "parts: expected a list of parts");
      std::set<std::string> names;
      for (const auto& partNode : value) {
        Part part = ReadPart(partNode, cell);
        // Two parts of one name would write the same mesh file, the later over the earlier.
        if (!names.insert(part.name).second) Fail(partNode, "a second part named '" + part.name + "'");
        model.parts.push_back(std::move(part));
      }
    } else {
      Fail(entry.first, "unknown key '" + key + "' (model, cell, triangles, occlusion, parts)");
    }
  }
  if (model.name.empty()) Fail(root, "the file needs 'model: " + std::filesystem::path(file).stem().string() + "'");
  if (model.parts.empty()) Fail(root, "the model has no parts");
  return model;
}

}  // namespace

// The one place where thrown problems become text, so callers see no exception from a bad file. On
// failure the result is empty and error reads file:line: message; on success error is left as it
// was.
std::optional<Model> ParseModel(const std::string& text, const std::string& file, std::string& error) {
  try {
    return ReadDocument(YAML::Load(text), file);
  } catch (const Problem& problem) {
    error = file + ":" + std::to_string(problem.line) + ": " + problem.message;
  } catch (const YAML::Exception& exception) {
    // Syntax errors come from yaml-cpp itself, and their zero-based line needs the same shift as
    // in LineOf.
    error = file + ":" + std::to_string(exception.mark.line + 1) + ": " + exception.msg;
  }
  return std::nullopt;
}

std::optional<Model> ReadModel(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot open it";
    return std::nullopt;
  }
  std::ostringstream text;
  // An empty file gives empty text, which parses to a null node and ends in ReadDocument's
  // "expected 'model:'" error.
  text << in.rdbuf();
  return ParseModel(text.str(), file.string(), error);
}

}  // namespace shapes
