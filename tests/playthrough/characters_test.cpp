// The five characters and the cottage as the story scenes and the puzzle box use them: the real
// templates, built through the engine from the real meshes, carry the parts a child knows them
// by, take taps under their tag, stay within their triangle budget, and every animator parameter
// the story drives plays a clip that visibly moves a part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/anim.h"
#include "engine/core/engine.h"
#include "engine/graphics/graphics.h"
#include "engine/harness/harness.h"
#include "engine/physics/physics.h"
#include "game/register.h"

namespace {

// Counted per character over all its meshes together, not per mesh.
constexpr int kTriangleBudget = 8000;

// The components are registered before the harness is made, ahead of any scene load.
std::unique_ptr<engine::Harness> StartHarness() {
  game::RegisterGameComponents();
  return std::make_unique<engine::Harness>();
}

// A bare scene with one template in it, named "Subject", standing on the origin.
bool LoadWith(engine::Harness& harness, const std::string& templatePath) {
  // The path is spliced into the YAML unquoted, so it must be plain text that needs no escaping.
  // The camera stands at negative z, the side from which the tap ray below is cast.
  return harness.LoadSceneText("scene: CharacterStage\n"
                               "objects:\n"
                               "  - name: StageCamera\n"
                               "    tag: MainCamera\n"
                               "    position: [0, 0.8, -4]\n"
                               "    components:\n"
                               "      - type: Camera\n"
                               "  - name: Subject\n"
                               "    template: " + templatePath + "\n",
                               "CharacterStage.yaml");
}

// Inactive parts count too, so hiding a part does not bring a figure under the budget. A mesh used
// by two renderers is counted twice.
int Triangles(const engine::SceneObject& root) {
  int triangles = 0;
  for (const engine::MeshRenderer* renderer :
       root.GetComponentsInChildren<engine::MeshRenderer>(/*includeInactive=*/true)) {
    // Three indices make one triangle, so 24000 indices reach the budget of 8000.
    triangles += static_cast<int>(renderer->Data().indices.size() / 3);
  }
  return triangles;
}

// One row of expectations for a template. The part paths are relative to the template's root and
// must match its hierarchy name for name.
struct CharacterCase {
  const char* templatePath;
  const char* tag;
  float height;   // metres, as authored
  bool speaks;    // carries "DialogueMarker" with its two icons
  std::vector<const char*> parts;  // below the root; each is a mesh of its own
};

// Built on the first call and returned by reference, so the rows stay valid for the whole run.
// GrandMother is the one row that does not speak, and the test then requires that she has no
// marker.
const std::vector<CharacterCase>& Characters() {
  static const std::vector<CharacterCase> cases = {
      {"characters/Girl", "RRH", 1.1f, true,
       {"Figure/Body", "Figure/Body/Cape", "Figure/Body/Head", "Figure/Body/ArmLeft/Basket",
        "Figure/Body/Head/Eyes", "Figure/Body/Head/EyelidLeft", "Figure/Body/Head/EyelidRight",
        "Figure/Body/Head/Mouth", "Figure/Body/ArmRight", "Figure/LegLeft", "Figure/LegRight"}},
      {"characters/Mother", "Mother", 1.65f, true,
       {"Figure/Body", "Figure/Body/Head", "Figure/Body/Head/Eyes", "Figure/Body/Head/EyelidLeft",
        "Figure/Body/Head/EyelidRight", "Figure/Body/Head/Mouth", "Figure/Body/ArmLeft",
        "Figure/Body/ArmRight"}},
      {"characters/Wolf", "Wolf", 1.3f, true,
       {"Figure/Body", "Figure/Body/Head", "Figure/Body/Head/EarLeft", "Figure/Body/Head/EarRight",
        "Figure/Body/Head/Jaw", "Figure/Body/Tail", "Figure/Body/Head/Eyes",
        "Figure/Body/Head/EyelidLeft", "Figure/Body/Head/EyelidRight", "Figure/Body/ArmLeft",
        "Figure/Body/ArmRight", "Figure/LegLeft", "Figure/LegRight"}},
      {"characters/GrandMother", "GrandMother", 1.45f, false,
       {"Figure/Body", "Figure/Body/Shawl", "Figure/Body/Head", "Figure/Body/Head/Glasses",
        "Figure/Body/Head/Eyes", "Figure/Body/Head/EyelidLeft", "Figure/Body/Head/EyelidRight",
        "Figure/Body/Head/Mouth", "Figure/Body/ArmLeft", "Figure/Body/ArmRight"}},
      {"characters/Hunter", "Hunter", 1.8f, true,
       {"Figure/Body", "Figure/Body/Head", "Figure/Body/Head/Hat", "Figure/Body/Head/Eyes",
        "Figure/Body/Head/EyelidLeft", "Figure/Body/Head/EyelidRight", "Figure/Body/Head/Mouth",
        "Figure/Body/ArmLeft", "Figure/Body/ArmRight", "Figure/LegLeft", "Figure/LegRight"}},
  };
  return cases;
}

// One harness serves all the characters, and the subject is looked up afresh after every load. A
// failed ASSERT ends the whole test, leaving the later characters unchecked, whereas a failed
// EXPECT lets the loop go on.
TEST(Characters, EachCarriesItsNamedPartsItsIconsAndATapColliderUnderItsTag) {
  auto harness = StartHarness();
  for (const CharacterCase& character : Characters()) {
    SCOPED_TRACE(character.templatePath);
    ASSERT_TRUE(LoadWith(*harness, character.templatePath));
    engine::SceneObject* subject = harness->Find("Subject");
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->Tag(), character.tag);
    EXPECT_NE(subject->GetComponent<engine::Animator>(), nullptr);
    for (const char* path : character.parts) {
      // The lookup follows the full path from the root, so a part moved to another parent fails
      // here even if its name is unchanged.
      engine::SceneObject* part = subject->GetTransform().Find(path);
      ASSERT_NE(part, nullptr) << path;
      const auto* renderer = part->GetComponent<engine::MeshRenderer>();
      ASSERT_NE(renderer, nullptr) << path;
      // Must hold before Data() is read on the next line.
      ASSERT_NE(renderer->meshResource, nullptr) << path << ": its mesh was not built or not found";
      EXPECT_GT(renderer->Data().indices.size(), 0u) << path;
    }
    const int triangles = Triangles(*subject);
    EXPECT_LE(triangles, kTriangleBudget);
    // A quarter of 8000 is 2000, so a figure passes with 2001 to 8000 triangles. The lower limit
    // catches a figure whose meshes came out nearly empty.
    EXPECT_GT(triangles, kTriangleBudget / 4);

    // The model stands on the origin at about its authored height.
    engine::Bounds bounds;
    // The first renderer's box starts the union, which keeps the value of a default-made Bounds
    // out of the result.
    bool first = true;
    for (const engine::MeshRenderer* renderer : subject->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      if (first) bounds = renderer->WorldBounds();
      else bounds.Encapsulate(renderer->WorldBounds());
      first = false;
    }
    // The feet may be 3 cm off the ground and the top 8 cm off the authored height, so the girl's
    // top, authored at 1.1, may lie between 1.02 and 1.18.
    EXPECT_NEAR(bounds.Min().y, 0.0f, 0.03f);
    EXPECT_NEAR(bounds.Max().y, character.height, 0.08f);

    // A tap ray at the middle of the figure, from the front, hits an object with its tag.
    harness->Step();
    engine::RaycastHit hit;
    // For the girl the ray starts at (0, 0.55, -3) and runs along positive z through the figure
    // standing at the origin.
    ASSERT_TRUE(engine::Physics::Raycast({{0.0f, character.height * 0.5f, -3.0f}, {0.0f, 0.0f, 1.0f}}, hit));
    ASSERT_NE(hit.object, nullptr);
    // The tag is compared rather than the object, so the collider may sit on a child as long as
    // that child carries the character's tag.
    EXPECT_EQ(hit.object->Tag(), character.tag);

    engine::SceneObject* marker = nullptr;
    // Only direct children are looked at, so the marker has to hang on the root itself. Placed
    // under "Figure" it would not be found.
    for (engine::SceneObject* child : subject->GetTransform().Children()) {
      if (child->Name() == "DialogueMarker") marker = child;
    }
    if (!character.speaks) {
      EXPECT_EQ(marker, nullptr);
      continue;
    }
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->ActiveSelf()) << "the dialogue shows the marker when it is the speaker's turn";
    // The height is local to the root, which stands on the origin, so it can be compared with the
    // authored height directly.
    EXPECT_GT(marker->GetTransform().LocalPosition().y, character.height) << "the marker floats above the head";
    for (const char* icon : {"SpriteInteraction", "SpriteSpeaking"}) {
      engine::SceneObject* child = marker->GetTransform().Find(icon);
      ASSERT_NE(child, nullptr) << icon;
      const auto* sprite = child->GetComponent<engine::SpriteRenderer>();
      ASSERT_NE(sprite, nullptr) << icon;
      EXPECT_NE(sprite->sprite, nullptr) << icon << ": its picture was not rasterised or not found";
    }
  }
}

// How far a part strays from where it stood before animation took hold.
struct Pose {
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 scale;
};

// The values are relative to the parent, so a part counts as moved only by its own animation. A
// mouth carried along by a swaying body keeps the same pose here.
Pose PoseOf(const engine::SceneObject& part) {
  const engine::Transform& transform = part.GetTransform();
  return {transform.LocalPosition(), transform.LocalRotation(), transform.LocalScale()};
}

// One of the three measures over its limit is enough: a shift, a turn or a stretch.
bool Moved(const Pose& rest, const Pose& now) {
  // The rest rotation is taken out first, which leaves the turn made since then as a single angle
  // about whatever axis it has.
  const float degrees = glm::degrees(glm::angle(glm::inverse(rest.rotation) * now.rotation));
  // Divides axis by axis, so the rest scale must not be zero on any axis. A scale going from 1.0
  // to 1.05 gives a stretch of 0.05, which is over the limit of 0.04.
  const glm::vec3 ratio = now.scale / rest.scale;
  const float stretch = std::max({std::abs(ratio.x - 1.0f), std::abs(ratio.y - 1.0f), std::abs(ratio.z - 1.0f)});
  return glm::length(now.position - rest.position) > 0.004f || degrees > 3.0f || stretch > 0.04f;
}

// Each row watches a single part, so a clip that has to move two parts takes two rows.
struct ClipCase {
  const char* templatePath;
  const char* parameter;
  const char* part;  // a part this parameter's clip must move where a child sees it
};

TEST(Characters, EveryParameterTheStoryDrivesPlaysAClipThatMovesAPart) {
  // A parameter is covered only if it has a row here, so one newly driven by the story needs its
  // own. "Talk2" on the girl has two rows because both the mouth and the arm must move.
  const ClipCase cases[] = {
      {"characters/Girl", "Idle", "Figure/Body/Head/EyelidLeft"},
      {"characters/Girl", "Idle", "Figure/Body/Head"},
      {"characters/Girl", "Talk", "Figure/Body/Head/Mouth"},
      {"characters/Girl", "Talk2", "Figure/Body/Head/Mouth"},
      {"characters/Girl", "Talk2", "Figure/Body/ArmRight"},
      {"characters/Girl", "Dance", "Figure"},
      {"characters/Girl", "Dance", "Figure/Body/ArmLeft"},
      {"characters/Girl", "Eyes", "Figure/Body/ArmLeft"},
      {"characters/Girl", "Hands", "Figure/Body/ArmRight"},
      {"characters/Girl", "Teeth", "Figure/Body/Head/Mouth"},
      {"characters/Mother", "Idle", "Figure/Body/Head/EyelidRight"},
      {"characters/Mother", "Talk", "Figure/Body/Head/Mouth"},
      {"characters/Mother", "Talk2", "Figure/Body/ArmRight"},
      {"characters/Wolf", "Idle", "Figure/Body/Tail"},
      {"characters/Wolf", "Idle", "Figure/Body/Head/EyelidLeft"},
      {"characters/Wolf", "Talk", "Figure/Body/Head/Jaw"},
      {"characters/Wolf", "Talk2", "Figure/Body/Head/Jaw"},
      {"characters/Wolf", "Talk2", "Figure/Body/ArmRight"},
      {"characters/Wolf", "Walk", "Figure/LegLeft"},
      {"characters/Wolf", "Walk", "Figure/Body/ArmRight"},
      {"characters/Wolf", "Knock", "Figure/Body/ArmRight"},
      {"characters/Wolf", "Eyes", "Figure/Body/Head/Eyes"},
      {"characters/Wolf", "Hands", "Figure/Body/ArmLeft"},
      {"characters/Wolf", "Teeth", "Figure/Body/Head/Jaw"},
      {"characters/Wolf", "Attack", "Figure"},
      {"characters/GrandMother", "Idle", "Figure/Body/Head/EyelidLeft"},
      {"characters/GrandMother", "Talk", "Figure/Body/Head/Mouth"},
      {"characters/GrandMother", "Dance", "Figure"},
      {"characters/Hunter", "Idle", "Figure/Body/Head/EyelidLeft"},
      {"characters/Hunter", "Talk", "Figure/Body/Head/Mouth"},
      {"characters/Hunter", "Talk2", "Figure/Body/ArmRight"},
      {"characters/Hunter", "Gesture", "Figure/Body/ArmRight"},
      {"characters/Hunter", "Dance", "Figure"},
  };
  auto harness = StartHarness();
  for (const ClipCase& test : cases) {
    SCOPED_TRACE(std::string(test.templatePath) + " " + test.parameter + " moves " + test.part);
    // Loaded again for every row, so that the rest pose is not one left behind by the clip of the
    // row before.
    ASSERT_TRUE(LoadWith(*harness, test.templatePath));
    engine::SceneObject* subject = harness->Find("Subject");
    ASSERT_NE(subject, nullptr);
    auto* animator = subject->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    const engine::SceneObject* part = subject->GetTransform().Find(test.part);
    ASSERT_NE(part, nullptr);
    // Taken before the first step with the parameter set. Taken later, it would already hold some
    // of the clip's movement.
    const Pose rest = PoseOf(*part);

    // As the dialogue and the levels drive it: the parameter on, "Idle" off unless it is "Idle".
    ASSERT_TRUE(animator->HasParameter(test.parameter));
    // Compares the two counts only. The check of the state's name in the loop below ties the
    // tested parameter to its own state.
    EXPECT_EQ(animator->Parameters().size(), animator->States().size())
        << "every parameter has a state of its own";
    // In the "Talk" row this clears "Idle" and the next line sets "Talk". In the "Idle" row both
    // calls set the same parameter to true.
    animator->SetBool("Idle", std::string_view(test.parameter) == "Idle");
    animator->SetBool(test.parameter, true);
    bool moved = false;
    // At most 120 steps, ending at the first visible movement. The pose is compared after every
    // step because a clip such as a blink returns to rest and could look unmoved at the end.
    for (int frame = 0; frame < 4 * 30 && !moved; ++frame) {
      harness->Step();
      // Checked from the first step on, so the animator must enter the state within one step of
      // the parameter being set.
      EXPECT_EQ(animator->CurrentStateName(), test.parameter);
      moved = Moved(rest, PoseOf(*part));
    }
    EXPECT_TRUE(moved) << "nothing a child could see moved within four seconds";
  }
}

// The puzzle box shows the story's own characters and the cottage, each at the card's scale.
TEST(Characters, ThePuzzleBoxFiguresAreTheStoryCharactersAtTheCardsScale) {
  auto harness = StartHarness();
  ASSERT_TRUE(harness->LoadScene("PuzzleBox"));
  harness->Step();
  // A null tag means the tag is not checked, as for the two cottages.
  struct Figure {
    const char* object;
    const char* tag;
    const char* part;
  };
  // Every figure stands in the scene twice, under a BoxEN and a BoxBG name. Some pairs name
  // different parts, such as the girl's cape and her basket, and each row proves only its own part
  // on its own copy.
  const Figure figures[] = {
      {"BoxENGirl", "RRH", "Figure/Body/Cape"},        {"BoxBGGirl", "RRH", "Figure/Body/ArmLeft/Basket"},
      {"BoxENWolf", "Wolf", "Figure/Body/Tail"},       {"BoxBGWolf", "Wolf", "Figure/Body/Head/EarLeft"},
      {"BoxENGrandma", "GrandMother", "Figure/Body/Head/Glasses"},
      {"BoxBGGrandma", "GrandMother", "Figure/Body/Shawl"},
      {"BoxENHunter", "Hunter", "Figure/Body/Head/Hat"}, {"BoxBGHunter", "Hunter", "Figure/Body/Head/Hat"},
      {"BoxENMother", "Mother", "Figure/Body/Head/Mouth"}, {"BoxBGMother", "Mother", "Figure/Body/Head/Mouth"},
      {"BoxENCottage", nullptr, "Door"},               {"BoxBGCottage", nullptr, "House"},
  };
  for (const Figure& figure : figures) {
    SCOPED_TRACE(figure.object);
    engine::SceneObject* model = harness->Find(figure.object);
    ASSERT_NE(model, nullptr);
    if (figure.tag != nullptr) {
      EXPECT_EQ(model->Tag(), figure.tag);
    }
    EXPECT_NE(model->GetTransform().Find(figure.part), nullptr);
    // The starting values are swapped extremes, so the first renderer replaces both. A model
    // without renderers would give -2e9 as its height and fail the lower limit below.
    float low = 1e9f;
    float high = -1e9f;
    for (const engine::MeshRenderer* renderer : model->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      // Checked before the bounds are read from this renderer.
      ASSERT_NE(renderer->meshResource, nullptr);
      low = std::min(low, renderer->WorldBounds().Min().y);
      high = std::max(high, renderer->WorldBounds().Max().y);
    }
    // Only the difference counts, so it does not matter where the figure stands in the scene. One
    // shared scale would not do for upright figures of the authored heights: the girl at 1.1 needs
    // a factor above 0.1, the hunter at 1.8 one below about 0.094.
    EXPECT_GT(high - low, 0.11f);
    EXPECT_LT(high - low, 0.17f);
  }
}

}  // namespace
