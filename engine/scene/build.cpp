// Building objects from a scene or template definition.
//
// Objects are first built as inactive assets with every plain field set; then references are
// resolved (every object of the file exists by then); then the objects join their scene and,
// when asked, run their creation and enable hooks.
#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/log.h"
#include "engine/core/number.h"
#include "engine/scene/scene.h"

namespace engine {

// How deep templates may be placed inside templates: far beyond any real prop, and well
// within the stack.
constexpr std::size_t kMaxTemplateNesting = 16;

class SceneBuilder : public FieldContext {
 public:
  SceneBuilder(const SceneDefinition& definition) : definition_(definition) {}

  bool Build(SceneObject* parent) {
    const Value* objects = definition_.root.Member("objects");
    if (objects != nullptr && objects->IsList()) {
      for (const Value& item : objects->items) {
        if (SceneObject* object = BuildObject(item, parent, definition_)) roots_.push_back(object);
      }
    }
    for (const PendingField& pending : references_) {
      Component* component = static_cast<Component*>(HandleTable::Resolve(pending.component));
      if (component == nullptr) continue;
      std::string error;
      fieldFile_ = pending.file;
      fieldLine_ = pending.value->line;
      if (!pending.field->set(*component, *pending.value, *this, error)) {
        Fail(*pending.file, pending.value->line,
             "field '" + pending.field->name + "' of " + pending.typeName + ": " + error);
      }
    }
    return ok_;
  }

  // Moves the built objects into `scene` and, when asked, runs their hooks.
  void Place(SceneId scene, bool activate, SceneObject* parent) {
    Engine& engine = Engine::Get();
    for (SceneObject* object : built_) {
      object->scene_ = scene;
      if (scene != kAssetScene) {
        for (auto& component : object->components_) engine.RegisterComponent(*component);
      }
    }
    if (parent != nullptr) {
      for (SceneObject* root : roots_) {
        root->transform_.parent_ = parent;
        parent->transform_.children_.push_back(root);
      }
    }
    if (activate && scene != kAssetScene) {
      for (SceneObject* root : roots_) {
        if (root->ActiveInHierarchy()) root->RunActivation();
      }
    }
  }

  void DestroyBuilt() {
    for (SceneObject* object : built_) object->scene_ = kAssetScene;
    for (SceneObject* root : roots_) Engine::Get().Destroy(root);
  }

  const std::vector<SceneObject*>& Roots() const { return roots_; }

  SceneObject* ResolveObject(std::string_view path) override {
    // A path from this file's roots, then a bare name anywhere in the file, then the lookup.
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (SceneObject* root : roots_) {
      if (root->Name() != first) continue;
      if (slash == std::string_view::npos) return root;
      if (SceneObject* found = root->GetTransform().Find(path.substr(slash + 1))) return found;
    }
    if (slash == std::string_view::npos) {
      for (SceneObject* object : built_) {
        if (object->Name() == path) return object;
      }
    }
    return FindObjectByPath(path);
  }

  std::shared_ptr<void> LoadResource(std::type_index type, std::string_view path) override {
    if (auto loaded = Resources::LoadUntyped(type, path)) return loaded;
    // A missing or unreadable picture does not keep the scene from loading: it is drawn as a
    // stand-in, and the fault is reported where the scene names it.
    auto standIn = Resources::StandIn(type, path);
    if (standIn && fieldFile_ != nullptr) {
      // Reported as an error, but not a failure: the scene still loads.
      const std::string typeName = Registry::ResourceTypeName(type);
      Log::Error("scene: {}:{}: no usable {} '{}' (see above); drawing a stand-in for the {} '{}'", *fieldFile_,
                 fieldLine_, typeName, path, typeName, path);
    }
    return standIn;
  }

 private:
  struct PendingField {
    HandleId component;
    const FieldInfo* field;
    const Value* value;
    const std::string* file;
    std::string typeName;
  };

  void Fail(const std::string& file, int line, const std::string& problem) {
    Log::Error("scene: {}:{}: {}", file, line, problem);
    ok_ = false;
  }

  bool ReadVec3(const Value& value, glm::vec3& out, const std::string& file, const char* what) {
    const auto single = [](const Value& item) {
      const auto number = item.AsNumber();
      return number ? ToFloat(*number) : std::nullopt;
    };
    if (value.IsScalar() && std::string_view(what) == "scale") {
      if (auto number = single(value)) {
        out = glm::vec3(*number);
        return true;
      }
    }
    if (value.IsList() && value.items.size() == 3) {
      for (int i = 0; i < 3; ++i) {
        auto number = single(value.items[i]);
        if (!number) break;
        out[i] = *number;
        if (i == 2) return true;
      }
    }
    Fail(file, value.line, std::string("'") + what + "' must be a list of three numbers");
    return false;
  }

  SceneObject* BuildObject(const Value& item, SceneObject* parent, const SceneDefinition& source) {
    const std::string& file = source.file;
    if (!item.IsMap()) {
      Fail(file, item.line, "an object must be a map with at least a 'name'");
      return nullptr;
    }
    const Value* name = item.Member("name");
    if (name == nullptr || !name->IsScalar()) {
      Fail(file, item.line, "an object needs a 'name'");
      return nullptr;
    }
    Engine& engine = Engine::Get();
    SceneObject* object = nullptr;
    const bool placesTemplate = item.Member("template") != nullptr;
    if (placesTemplate) {
      object = BuildFromTemplate(*item.Member("template"), parent, file);
      if (object == nullptr) return nullptr;
      object->SetName(name->scalar);
    } else {
      object = engine.CreateObjectInScene(name->scalar, kAssetScene, parent);
      built_.push_back(object);
    }
    ApplyObject(item, *object, source, placesTemplate);
    return object;
  }

  // Sets an object's keys, adds its components and builds its children. Under a template
  // placement, a child entry named like a direct child the template made (and placing no template
  // itself) changes that child instead of adding one (and likewise below it): a scene shows a
  // template's hidden marker so.
  void ApplyObject(const Value& item, SceneObject& target, const SceneDefinition& source, bool placesTemplate) {
    const std::string& file = source.file;
    SceneObject* object = &target;
    for (const auto& [key, value] : item.members) {
      if (key == "name" || key == "template" || key == "components" || key == "children") continue;
      if (key == "tag") {
        if (!value.IsScalar()) Fail(file, value.line, "'tag' must be text");
        else object->SetTag(value.scalar);
      } else if (key == "layer") {
        const auto number = value.AsNumber();
        const auto layer = number ? ToWhole<int>(*number) : std::nullopt;
        if (!layer || *layer < 0 || *layer > 31) Fail(file, value.line, "'layer' must be a whole number from 0 to 31");
        else object->SetLayer(*layer);
      } else if (key == "hideFlags") {
        const auto number = value.AsNumber();
        const auto flags = number ? ToWhole<int>(*number) : std::nullopt;
        if (!flags) Fail(file, value.line, "'hideFlags' must be a whole number");
        else object->SetHideFlags(*flags);
      } else if (key == "active") {
        auto flag = value.AsBool();
        if (!flag) Fail(file, value.line, "'active' must be true or false");
        else object->activeSelf_ = *flag;
      } else if (key == "position") {
        glm::vec3 position;
        if (ReadVec3(value, position, file, "position")) object->GetTransform().SetLocalPosition(position);
      } else if (key == "rotation") {
        glm::vec3 degrees;
        if (ReadVec3(value, degrees, file, "rotation")) object->GetTransform().SetLocalEulerAngles(degrees);
      } else if (key == "scale") {
        glm::vec3 scale;
        if (ReadVec3(value, scale, file, "scale")) object->GetTransform().SetLocalScale(scale);
      } else {
        Fail(file, value.line, "unknown object key '" + key + "' (name, tag, layer, active, hideFlags, position, rotation, scale, template, components, children)");
      }
    }
    if (const Value* components = item.Member("components")) {
      if (!components->IsList()) {
        Fail(file, components->line, "'components' must be a list");
      } else {
        for (const Value& component : components->items) BuildComponent(component, *object, file);
      }
    }
    if (const Value* children = item.Member("children")) {
      if (!children->IsList()) {
        Fail(file, children->line, "'children' must be a list");
      } else {
        for (const Value& child : children->items) {
          if (SceneObject* made = placesTemplate ? TemplateChildNamedBy(child, *object) : nullptr) {
            ApplyObject(child, *made, source, true);
          } else {
            BuildObject(child, object, source);
          }
        }
      }
    }
  }

  static SceneObject* TemplateChildNamedBy(const Value& child, SceneObject& object) {
    if (!child.IsMap() || child.Member("template") != nullptr) return nullptr;
    const Value* name = child.Member("name");
    if (name == nullptr || !name->IsScalar()) return nullptr;
    for (SceneObject* existing : object.GetTransform().Children()) {
      if (existing->Name() == name->scalar) return existing;
    }
    return nullptr;
  }

  SceneObject* BuildFromTemplate(const Value& path, SceneObject* parent, const std::string& file) {
    if (!path.IsScalar()) {
      Fail(file, path.line, "'template' must be a template path");
      return nullptr;
    }
    // A template that places itself, directly or through others, would be built for ever.
    if (std::find(templateChain_.begin(), templateChain_.end(), path.scalar) != templateChain_.end()) {
      std::string cycle;
      for (auto it = std::find(templateChain_.begin(), templateChain_.end(), path.scalar); it != templateChain_.end(); ++it) {
        cycle += "templates/" + *it + ".yaml -> ";
      }
      Fail(file, path.line, "template '" + path.scalar + "' places itself: " + cycle + "templates/" + path.scalar + ".yaml");
      return nullptr;
    }
    if (templateChain_.size() >= kMaxTemplateNesting) {
      Fail(file, path.line, "templates placed inside templates more than " + std::to_string(kMaxTemplateNesting) +
                                " deep (at '" + path.scalar + "')");
      return nullptr;
    }
    // A template placed by a scene file is read as a definition only: loading it as a resource
    // would leave an asset copy of its objects in memory, created earlier than the scene's own,
    // so the name lookup would find the asset instead of the object placed in the scene.
    const auto templateFile = ContentPaths::Find(std::filesystem::path("templates") / (path.scalar + ".yaml"));
    std::optional<SceneDefinition> read = templateFile ? ReadSceneFile(*templateFile) : std::nullopt;
    if (!read) {
      Fail(file, path.line, "no template '" + path.scalar + "'");
      return nullptr;
    }
    auto found = std::make_shared<Template>();
    found->path = path.scalar;
    found->definition = std::move(*read);
    // Keep the definition alive for the references that point into it.
    templates_.push_back(found);
    const Value* objects = found->definition.root.Member("objects");
    if (objects == nullptr || !objects->IsList() || objects->items.size() != 1) {
      Fail(file, path.line, "template '" + path.scalar + "' must have exactly one root object to be placed by name");
      return nullptr;
    }
    templateChain_.push_back(path.scalar);
    SceneObject* object = BuildObject(objects->items.front(), parent, found->definition);
    templateChain_.pop_back();
    return object;
  }

  void BuildComponent(const Value& item, SceneObject& object, const std::string& file) {
    if (!item.IsMap()) {
      Fail(file, item.line, "a component must be a map with a 'type'");
      return;
    }
    const Value* type = item.Member("type");
    if (type == nullptr || !type->IsScalar()) {
      Fail(file, item.line, "a component needs a 'type'");
      return;
    }
    const TypeInfo* info = Registry::Find(type->scalar);
    if (info == nullptr) {
      Fail(file, type->line, "unknown component '" + type->scalar + "'");
      return;
    }
    std::unique_ptr<Component> component = info->create();
    Component* raw = component.get();
    object.components_.push_back(std::move(component));
    raw->Attach(object);
    for (const auto& [key, value] : item.members) {
      if (key == "type") continue;
      if (key == "enabled") {
        auto flag = value.AsBool();
        if (!flag) Fail(file, value.line, "'enabled' must be true or false");
        else raw->enabled_ = *flag;
        continue;
      }
      const FieldInfo* field = info->FindField(key);
      if (field == nullptr) {
        Fail(file, value.line, "component '" + info->name + "' has no field '" + key + "'");
        continue;
      }
      if (field->isReference) {
        references_.push_back({raw->Handle(), field, &value, &file, info->name});
        continue;
      }
      std::string error;
      fieldFile_ = &file;
      fieldLine_ = value.line;
      if (!field->set(*raw, value, *this, error)) {
        Fail(file, value.line, "field '" + key + "' of " + info->name + ": " + error);
      }
    }
  }

  const SceneDefinition& definition_;
  std::vector<SceneObject*> roots_;
  std::vector<SceneObject*> built_;
  std::vector<PendingField> references_;
  std::vector<std::shared_ptr<Template>> templates_;
  std::vector<std::string> templateChain_;  // the templates being placed, outermost first
  const std::string* fieldFile_ = nullptr;  // where the field being set is written
  int fieldLine_ = 0;
  bool ok_ = true;
};

std::vector<SceneObject*> BuildObjects(const SceneDefinition& definition, SceneId scene,
                                       SceneObject* parent, bool activate, bool* ok) {
  SceneBuilder builder(definition);
  const bool built = builder.Build(nullptr);
  if (ok != nullptr) *ok = built;
  if (!built) {
    builder.DestroyBuilt();
    return {};
  }
  builder.Place(scene, activate, parent);
  return builder.Roots();
}

SceneObject* Template::Instantiate(glm::vec3 position, glm::quat rotation, SceneObject* parent) const {
  Engine& engine = Engine::Get();
  SceneBuilder builder(definition);
  if (!builder.Build(nullptr)) {
    builder.DestroyBuilt();
    return nullptr;
  }
  const SceneId scene = parent != nullptr ? parent->Scene() : engine.ActiveScene();
  // Pose first, hooks after: a component's creation hook sees where it stands.
  builder.Place(scene, false, parent);
  for (SceneObject* root : builder.Roots()) {
    root->GetTransform().SetPosition(position);
    root->GetTransform().SetRotation(rotation);
  }
  for (SceneObject* root : builder.Roots()) {
    if (root->ActiveInHierarchy()) root->RunActivation();
  }
  return builder.Roots().empty() ? nullptr : builder.Roots().front();
}

SceneObject* FindObjectInScene(std::string_view name) {
  Engine* engine = Engine::Current();
  if (engine == nullptr) return nullptr;
  for (const auto& object : engine->AllObjects()) {
    const int flags = object->HideFlags();
    if (flags == 8 || flags == 61) continue;
    if (object->Name() == name) return object.get();
  }
  return nullptr;
}

SceneObject* FindObjectByPath(std::string_view path) {
  Engine* engine = Engine::Current();
  if (engine == nullptr) return nullptr;
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return FindObjectInScene(path);
  const std::string_view first = path.substr(0, slash);
  for (const auto& object : engine->AllObjects()) {
    if (object->Parent() != nullptr || object->IsAsset() || object->Name() != first) continue;
    if (SceneObject* found = object->GetTransform().Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

}  // namespace engine
