// Reading scene and template files (YAML) into SceneDefinitions, and where content lives.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/scene/fast_yaml.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

// Copies a yaml-cpp node and everything below it into engine Values by recursion, so the result no
// longer depends on yaml-cpp's tree.
Value ToValue(const YAML::Node& node) {
  Value value;
  value.line = node.Mark().line >= 0 ? node.Mark().line + 1 : 0;
  switch (node.Type()) {
    case YAML::NodeType::Scalar:
      value.kind = Value::Kind::Scalar;
      value.scalar = node.Scalar();
      break;
    case YAML::NodeType::Sequence:
      value.kind = Value::Kind::List;
      for (const auto& item : node) value.items.push_back(ToValue(item));
      break;
    case YAML::NodeType::Map:
      value.kind = Value::Kind::Map;
      for (const auto& member : node) {
        value.members.emplace_back(member.first.Scalar(), ToValue(member.second));
      }
      break;
    default:
      value.kind = Value::Kind::Null;
      break;
  }
  return value;
}

// A function-local static is built on first use, so the list exists even if another static
// initialiser asks for it. Every ContentPaths method that reads or changes the roots goes through
// here.
std::vector<std::filesystem::path>& RootList() {
  static std::vector<std::filesystem::path> roots;
  return roots;
}


std::string TooDeepMessage() {
  return "lists and maps nest deeper than " + std::to_string(kMaxYamlNesting) + " levels";
}

// The line of the first node nested deeper than kMaxYamlNesting, or 0. yaml-cpp stops far
// deeper (its own guard), so its trees are bounded and this walk is too.
int FirstTooDeep(const Value& value, int depth) {
  // Scalars add no level: in `a: [1]` the map is at depth 1 and the list at 2, and the 1 is not
  // counted.
  if (value.IsList() || value.IsMap()) {
    if (depth > kMaxYamlNesting) return value.line;
    for (const Value& item : value.items) {
      if (int line = FirstTooDeep(item, depth + 1)) return line;
    }
    for (const auto& member : value.members) {
      if (int line = FirstTooDeep(member.second, depth + 1)) return line;
    }
  }
  return 0;
}

// The line of the first byte that does not belong to valid UTF-8, or 0.
int FirstBadUtf8Line(std::string_view text) {
  int line = 1;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\n') ++line;
    const int length = Utf8SequenceLength(text.substr(at));
    if (length == 0) return line;
    at += static_cast<std::size_t>(length);
  }
  return 0;
}

}  // namespace

// `error` and `errorLine` are written only on failure. The depth check runs on the converted tree,
// with the root as level 1.
std::optional<Value> ReadYamlFull(std::string_view text, std::string& error, int& errorLine) {
  try {
    Value root = ToValue(YAML::Load(std::string(text)));
    if (int line = FirstTooDeep(root, 1)) {
      error = TooDeepMessage();
      errorLine = line;
      return std::nullopt;
    }
    return root;
  } catch (const YAML::DeepRecursion& exception) {
    // DeepRecursion derives from YAML::Exception, so this handler must stay first; otherwise
    // yaml-cpp's own wording would replace the shared nesting message.
    error = TooDeepMessage();
    errorLine = exception.mark.line + 1;
    return std::nullopt;
  } catch (const YAML::Exception& exception) {
    error = exception.msg;
    errorLine = exception.mark.line + 1;
    return std::nullopt;
  }
}

std::optional<SceneDefinition> ParseSceneText(std::string_view text, std::string file) {
  // UTF-16 and UTF-32 files (a byte-order mark, or NULs) are yaml-cpp's to decode.
  const bool wideText = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") || text.starts_with('\0');
  if (!wideText) {
    if (int line = FirstBadUtf8Line(text)) {
      Log::Error("scene: {}:{}: not valid UTF-8 text (save the file as UTF-8)", file, line);
      return std::nullopt;
    }
  }
  int tooDeepLine = 0;
  std::optional<Value> root = ReadYamlSubset(text, &tooDeepLine);
  // An empty result from the fast reader has two meanings: with a line set, the text nests too
  // deep and is refused here; with 0, the full yaml-cpp reader gets its turn and supplies any
  // error message.
  if (!root && tooDeepLine != 0) {
    Log::Error("scene: {}:{}: {}", file, tooDeepLine, TooDeepMessage());
    return std::nullopt;
  }
  if (!root) {
    std::string error;
    int line = 0;
    root = ReadYamlFull(text, error, line);
    if (!root) {
      Log::Error("scene: {}:{}: {}", file, line, error);
      return std::nullopt;
    }
  }
  SceneDefinition definition;
  // `file` is moved from here on, so later messages must use definition.file.
  definition.file = std::move(file);
  definition.root = std::move(*root);
  if (!definition.root.IsMap()) {
    Log::Error("scene: {}:{}: expected a map with 'scene' (or 'template') and 'objects'",
               definition.file, definition.root.line);
    return std::nullopt;
  }
  // 'scene' wins when both keys are present. A missing or non-scalar name is no error: the name
  // stays empty, and the scene manager then fills in the name it was asked to load.
  const Value* name = definition.root.Member("scene");
  if (name == nullptr) name = definition.root.Member("template");
  if (name != nullptr && name->IsScalar()) definition.name = name->scalar;
  if (const Value* phrases = definition.root.Member("phrases")) {
    if (!phrases->IsList()) {
      Log::Error("scene: {}:{}: 'phrases' must be a list of table paths", definition.file, phrases->line);
      return std::nullopt;
    }
    for (const Value& item : phrases->items) {
      if (!item.IsScalar()) {
        Log::Error("scene: {}:{}: a phrase table path must be text", definition.file, item.line);
        return std::nullopt;
      }
      definition.phrases.push_back(item.scalar);
    }
  }
  const Value* objects = definition.root.Member("objects");
  // A missing 'objects' key, or one with nothing after it, passes as a scene without objects. The
  // entries themselves are not checked here.
  if (objects != nullptr && !objects->IsList() && !objects->IsNull()) {
    Log::Error("scene: {}:{}: 'objects' must be a list", definition.file, objects->line);
    return std::nullopt;
  }
  return definition;
}

std::optional<SceneDefinition> ReadSceneFile(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as stored, which the byte-order-mark test in ParseSceneText relies
  // on.
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    Log::Error("scene: {}: cannot read the file", file.string());
    return std::nullopt;
  }
  std::ostringstream text;
  text << stream.rdbuf();
  return ParseSceneText(text.str(), file.string());
}

void ContentPaths::SetRoots(std::vector<std::filesystem::path> roots) { RootList() = std::move(roots); }

void ContentPaths::AddRootInFront(std::filesystem::path root) {
  auto& roots = RootList();
  // Removing an equal entry first keeps the root from being listed twice: adding b to [a, b] gives
  // [b, a].
  std::erase(roots, root);
  roots.insert(roots.begin(), std::move(root));
}

const std::vector<std::filesystem::path>& ContentPaths::Roots() {
  // The default is worked out only when the list is empty, then stored, so a later change to the
  // environment variable has no effect while the list has entries.
  if (RootList().empty()) RootList().push_back(DefaultRoot());
  return RootList();
}

std::optional<std::filesystem::path> ContentPaths::Find(const std::filesystem::path& relative) {
  // Content paths are data: keep them inside the content roots.
  if (relative.is_absolute()) return std::nullopt;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  // Roots are tried in order and the first match wins, so a file in an earlier root hides one with
  // the same relative path in a later root.
  for (const auto& root : Roots()) {
    std::error_code error;
    std::filesystem::path candidate = root / relative;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::filesystem::path ContentPaths::DefaultRoot() {
  // An environment variable that is set but empty counts as unset. Its value is returned without
  // checking that the folder exists.
  if (const char* fromEnvironment = std::getenv("REDHOOD_CONTENT"); fromEnvironment && *fromEnvironment) {
    return fromEnvironment;
  }
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto dir = executable.parent_path();
    // For an executable at /opt/x/bin/game this tries /opt/x/share/redhood/content, then
    // /opt/x/bin/content. A folder counts only if it holds 'scenes'; if neither does, the path
    // fixed at build time is used.
    for (const auto& candidate : {dir / "../share/redhood/content", dir / "content"}) {
      if (std::filesystem::is_directory(candidate / "scenes", error)) {
        return std::filesystem::weakly_canonical(candidate, error);
      }
    }
  }
  return REDHOOD_SOURCE_CONTENT;
}

}  // namespace engine
