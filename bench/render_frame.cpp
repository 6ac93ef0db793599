// The renderer on llvmpipe, offscreen at 1280 x 720 (EGL surfaceless) with 4x multisampling, as
// the window draws:
//   * StoryFrame: a story-scene-sized frame, 150 objects of about 30k triangles under a
//     directional light, with blob shadows, sprites and a full UI (button bar, dialogue box with
//     text, slider). Goals: at most 150 draw calls, and at most 1.3x the time of
//   * FlatReference: a bare clear-and-draw of the same triangles with a flat shader, measured
//     in the same run: every triangle the story frame submits (meshes, blob-shadow quads,
//     sprite quads, the room when there is one, and the UI's picture, panel, corner and glyph
//     quads) drawn in one uniform colour, no texture, no light, no blending; the world with
//     the frame's depth test and culling (shadows and sprites double-sided, no depth write),
//     the same instances in one instanced draw per batch, positions and matrices only; the UI in
//     screen space with no depth test, in one draw.
//     RendererOverhead reports the ratio of the two, timed frame for frame side by side, and for
//     each how long submitting took (llvmpipe shades vertices and bins triangles on the calling
//     thread; its rasteriser threads do the rest when the frame is finished). The triangles of
//     both are counted by the GL driver itself (a primitives-generated query), apart from the
//     renderer's own statistics; it fails if the two frames' counts differ.
//   * PuzzleBoxFrame / PuzzleBoxOverhead: the same for the real PuzzleBox scene with its modelled
//     figures and the virtual room behind, after 3 s of play (the figures placed). Goals: at most
//     150 draw calls, at most 1.3x the yardstick; every character at most 8,000 triangles
//     (reported per character, counted from its meshes' indices).
//   * SceneOneFrame / SceneOneOverhead: the same for the real SceneOne, its kitchen garden placed
//     on the table as a child places it, the girl and her mother in front of the twenty foods.
//     Goals: at most 150 draw calls, at most 1.3x the yardstick.
//   * SceneTwoFrame / SceneThreeFrame: the real SceneTwo (the meadow, its twenty-eight flowers,
//     the wolf and the girl) and SceneThree (Grandmother's garden, her cottage, the stones, the
//     wolf) placed the same way. Goal: at most 150 draw calls.
//   * ProcessStartToFirstFrame: the game itself, started as a process (SDL's offscreen video
//     driver, no sound device), timed from just before it is started to its log line saying
//     the first frame is on screen. Goal: at most 250 ms. Run with Mesa's shader cache (as every
//     start after the first one is) and without it (the first start after installing).
//   * StartToFirstFrame: the same inside this process, without loading the program: SDL's
//     video, the window and GL context, the engine with every service, the renderer, the first
//     scene loaded and drawn, the frame presented.
//   * HeadlessSceneMemory: peak memory of a headless run through a story scene. Goal: 150 MB.
#include <benchmark/benchmark.h>

#ifdef REDHOOD_HAS_RENDER
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/ar/ar.h"
#include "engine/ar/virtual_room.h"
#include "engine/camera/camera.h"
#include "engine/core/scene_object.h"
#include "engine/desktop/desktop.h"
#include "engine/graphics/graphics.h"
#include "engine/harness/harness.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/register.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

engine::OffscreenContext* Context() {
  static std::unique_ptr<engine::OffscreenContext> context = [] {
    std::string error;
    auto made = engine::OffscreenContext::Create(kWidth, kHeight, error, 4);
    if (!made) std::fprintf(stderr, "render benchmarks skipped: %s\n", error.c_str());
    return made;
  }();
  return context.get();
}

// First, so the peak is that of the headless run alone, before any GL driver is loaded.
void HeadlessSceneMemory(benchmark::State& state) {
  game::RegisterGameComponents();
  for (auto _ : state) {
    engine::Harness harness;
    const bool story = harness.LoadScene("SceneOne");
    if (!story && !harness.LoadScene("PuzzleBox")) return state.SkipWithError("no story scene to run");
    harness.RunFor(30.0);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(HeadlessSceneMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

std::shared_ptr<engine::Texture> Picture(int size, glm::u8vec4 a, glm::u8vec4 b) {
  auto texture = std::make_shared<engine::Texture>();
  texture->width = texture->height = size;
  texture->pixels.resize(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::u8vec4 c = ((x / 8 + y / 8) % 2 == 0) ? a : b;
      std::copy(&c[0], &c[0] + 4, texture->pixels.begin() + (static_cast<std::ptrdiff_t>(y) * size + x) * 4);
    }
  }
  return texture;
}

engine::SceneObject* UiElement(engine::Engine& engine, engine::SceneObject* parent, glm::vec2 anchor, glm::vec2 position,
                               glm::vec2 size) {
  engine::SceneObject* object = engine.CreateObject("Element", parent);
  auto* rect = object->AddComponent<engine::UiRect>();
  rect->anchorMin = rect->anchorMax = anchor;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return object;
}

// About 150 objects and 30k triangles of the primitive meshes, three characters among them,
// a few textured props and sprites, and the in-level UI.
void BuildStoryScene(engine::Harness& harness) {
  engine::Engine& engine = harness.GetEngine();
  engine::SceneObject* cameraObject = engine.CreateObject("ARCamera");
  cameraObject->SetTag(engine::kMainCameraTag);
  cameraObject->GetTransform().SetPosition({0.0f, 0.5f, -0.9f});
  cameraObject->GetTransform().SetLocalEulerAngles({30.0f, 0.0f, 0.0f});
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  camera->nearClipPlane = 0.05f;
  camera->farClipPlane = 30.0f;
  engine::SceneObject* sun = engine.CreateObject("Sun");
  sun->GetTransform().SetLocalEulerAngles({50.0f, -30.0f, 0.0f});
  sun->AddComponent<engine::Light>();

  const auto bark = Picture(64, {140, 90, 50, 255}, {120, 75, 40, 255});
  const auto cloth = Picture(64, {240, 200, 120, 255}, {220, 120, 120, 255});
  // 12 spheres, 4 capsules, 30 cylinders, 40 cones and 64 boxes: about 31k triangles.
  const auto meshFor = [](int i) {
    if (i < 12) return engine::PrimitiveMesh::Sphere;
    if (i < 16) return engine::PrimitiveMesh::Capsule;
    if (i < 46) return engine::PrimitiveMesh::Cylinder;
    if (i < 86) return engine::PrimitiveMesh::Cone;
    return engine::PrimitiveMesh::Box;
  };
  const char* characters[] = {"RRH", "Wolf", "GrandMother"};
  for (int i = 0; i < 150; ++i) {
    engine::SceneObject* object = engine.CreateObject("Prop" + std::to_string(i));
    if (i < 3) object->SetTag(characters[i]);
    object->GetTransform().SetPosition({(i % 15) * 0.09f - 0.63f, 0.04f, (i / 15) * 0.09f});
    object->GetTransform().SetLocalScale(glm::vec3(0.06f));
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    renderer->mesh = meshFor(i);
    renderer->materials[0].color = {0.4f + (i % 4) * 0.15f, 0.7f, 0.5f + (i % 3) * 0.1f, 1.0f};
    if (i % 10 == 0) renderer->materials[0].texture = (i % 20 == 0) ? bark : cloth;
  }
  engine::SceneObject* ground = engine.CreateObject("Ground");
  ground->GetTransform().SetLocalScale({0.16f, 1.0f, 0.12f});
  ground->AddComponent<engine::MeshRenderer>()->mesh = engine::PrimitiveMesh::Plane;
  for (int i = 0; i < 4; ++i) {
    engine::SceneObject* marker = engine.CreateObject("SpeechMarker");
    marker->GetTransform().SetPosition({i * 0.2f - 0.3f, 0.2f, 0.3f});
    auto* sprite = marker->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = cloth;
    sprite->size = glm::vec2(0.05f);
    sprite->billboard = true;
  }

  engine::SceneObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  const auto icon = Picture(128, {90, 180, 90, 255}, {250, 250, 250, 255});
  for (int i = 0; i < 7; ++i) {
    engine::SceneObject* button = UiElement(engine, canvas, {i < 4 ? 0.0f : 1.0f, 1.0f},
                                            {i < 4 ? 70.0f + i * 115.0f : -70.0f - (i - 4) * 115.0f, -70.0f}, {100, 100});
    button->AddComponent<engine::Image>()->sprite = icon;
    button->AddComponent<engine::Button>();
  }
  engine::SceneObject* box = UiElement(engine, canvas, {0.5f, 0.0f}, {0.0f, 90.0f}, {1000, 150});
  box->AddComponent<engine::Image>()->color = {1.0f, 0.97f, 0.9f, 0.92f};
  engine::SceneObject* line = engine.CreateObject("DialogueText", box);
  auto* text = line->AddComponent<engine::Text>();
  text->text = "Добро утро, бабо! Good morning, Grandmother! I have brought you a basket of cakes.";
  text->fontSize = 36;
  text->alignment = engine::TextAlignment::MiddleCenter;
  engine::SceneObject* slider = UiElement(engine, canvas, {1.0f, 0.5f}, {-60.0f, 0.0f}, {40, 300});
  slider->AddComponent<engine::Image>()->color = {0.8f, 0.85f, 0.95f, 1.0f};
  slider->AddComponent<engine::Slider>();
  harness.Step(2);
}

// Counts the triangles the GL driver is handed between Begin and End (a primitives-generated
// query, core in GL ES 3.2 and GL 3.3): a count kept apart from the renderer's statistics. The
// result is read after the frame is finished, so asking costs the frame nothing.
class TriangleCounter {
 public:
  TriangleCounter() {
    supported_ = epoxy_is_desktop_gl() ? epoxy_gl_version() >= 30 : epoxy_gl_version() >= 32;
    if (supported_) glGenQueries(1, &query_);
  }
  ~TriangleCounter() {
    if (query_ != 0) glDeleteQueries(1, &query_);
  }
  TriangleCounter(const TriangleCounter&) = delete;
  TriangleCounter& operator=(const TriangleCounter&) = delete;
  bool Supported() const { return supported_; }
  void Begin() {
    if (supported_) glBeginQuery(GL_PRIMITIVES_GENERATED, query_);
  }
  void End() {
    if (supported_) glEndQuery(GL_PRIMITIVES_GENERATED);
  }
  // The count between Begin and End, or -1 where the driver cannot count.
  long long Result() {
    if (!supported_) return -1;
    GLuint count = 0;
    glGetQueryObjectuiv(query_, GL_QUERY_RESULT, &count);
    return count;
  }

 private:
  bool supported_ = false;
  GLuint query_ = 0;
};

// The room shows behind the scenes that track the table, as in the game's window.
const engine::VirtualRoom* RoomBehindScene() {
  engine::Engine* engine = engine::Engine::Current();
  if (engine == nullptr) return nullptr;
  const bool tracking = engine->FindObjectOfType<engine::PlaneRaycaster>() != nullptr ||
                        engine->FindObjectOfType<engine::PlaneTracker>() != nullptr ||
                        engine->FindObjectOfType<engine::ImageTracker>() != nullptr ||
                        engine->FindObjectOfType<engine::MarkerCamera>() != nullptr;
  return tracking ? &engine::CurrentVirtualRoom() : nullptr;
}

// Which frame a benchmark draws.
enum class FrameScene { BuiltStory, PuzzleBox, SceneOne, SceneTwo, SceneThree };

// A story scene as a child starts it: the phone turned down over the table until the ring shows,
// a tap on the ring, a second for the diorama to settle.
bool PlaceStoryScene(engine::Harness& harness, const char* scene) {
  if (!harness.LoadScene(scene)) return false;
  harness.Step();
  engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr) return false;
  camera->GetTransform().SetPosition({0.0f, -0.2f, 0.55f});
  camera->GetTransform().SetLocalEulerAngles({45.0f, 0.0f, 0.0f});
  engine::SceneObject* indicator = harness.Find("PlacementIndicator");
  if (indicator == nullptr || !harness.RunUntil([&] { return indicator->ActiveSelf(); }, 3.0)) return false;
  harness.PressAt({kWidth * 0.5f, kHeight * 0.5f});
  harness.RunFor(1.0);
  return true;
}

struct FrameFixture {
  engine::Harness harness{[] {
    engine::HarnessOptions options;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    return options;
  }()};
  engine::RenderSystem* renderer = nullptr;
  bool ready = false;

  explicit FrameFixture(FrameScene scene) {
    game::RegisterGameComponents();
    renderer = engine::InstallRender(harness.GetEngine(), engine::RenderSystemDef{.fontFile = {}, .room = RoomBehindScene,
                                                                                  .drawEveryFrame = false});
    if (renderer == nullptr) return;
    if (scene == FrameScene::PuzzleBox) {
      if (!harness.LoadScene("PuzzleBox")) return;
      harness.RunFor(3.0);
    } else if (scene == FrameScene::SceneOne || scene == FrameScene::SceneTwo || scene == FrameScene::SceneThree) {
      const char* name = scene == FrameScene::SceneOne ? "SceneOne" : scene == FrameScene::SceneTwo ? "SceneTwo" : "SceneThree";
      if (!PlaceStoryScene(harness, name)) return;
    } else {
      BuildStoryScene(harness);
    }
    renderer->DrawFrame();  // textures and glyph atlases are made on the first frame
    glFinish();
    ready = true;
  }
};

// Each character's triangles, from its meshes' index counts (the first figure with its tag).
void CountCharacterTriangles(benchmark::State& state) {
  std::map<std::string, long long> perCharacter;
  std::set<std::string> counted;
  for (const auto& owned : engine::Engine::Get().AllObjects()) {
    const engine::SceneObject& object = *owned;
    if (object.IsAsset() || object.IsDestroyed() || !object.ActiveInHierarchy()) continue;
    const std::string& tag = object.Tag();
    if (tag != "RRH" && tag != "Mother" && tag != "Wolf" && tag != "GrandMother" && tag != "Hunter") continue;
    if (!counted.insert(tag).second) continue;
    long long triangles = 0;
    std::vector<const engine::SceneObject*> open = {&object};
    while (!open.empty()) {
      const engine::SceneObject* at = open.back();
      open.pop_back();
      if (!at->ActiveInHierarchy()) continue;
      for (const auto& component : at->Components()) {
        const auto* renderer = dynamic_cast<const engine::MeshRenderer*>(component.get());
        if (renderer != nullptr && renderer->Enabled()) triangles += static_cast<long long>(renderer->Data().indices.size() / 3);
      }
      for (const engine::SceneObject* child : at->GetTransform().Children()) open.push_back(child);
    }
    perCharacter[tag] = triangles;
  }
  for (const auto& [tag, triangles] : perCharacter) state.counters["tris_" + tag] = static_cast<double>(triangles);
}
void DrawFrameBenchmark(benchmark::State& state, FrameScene scene) {
  if (Context() == nullptr) return state.SkipWithError("no EGL context");
  FrameFixture fixture(scene);
  if (!fixture.ready) return state.SkipWithError("the scene did not load");
  for (auto _ : state) {
    fixture.renderer->DrawFrame();
    glFinish();
  }
  const engine::RenderStats& stats = fixture.renderer->LastFrameStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = stats.triangles;
  state.counters["objects"] = stats.meshes + stats.sprites;
  if (scene != FrameScene::BuiltStory) CountCharacterTriangles(state);
}

void StoryFrame(benchmark::State& state) { DrawFrameBenchmark(state, FrameScene::BuiltStory); }
BENCHMARK(StoryFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void FlatReference(benchmark::State& state) {
  if (Context() == nullptr) return state.SkipWithError("no EGL context");
  FrameFixture story(FrameScene::BuiltStory);
  if (!story.ready) return state.SkipWithError("the scene did not load");
  for (auto _ : state) {
    story.renderer->DrawFlatReference();
    glFinish();
  }
  const engine::RenderStats& stats = story.renderer->LastFrameStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = stats.triangles;
}
BENCHMARK(FlatReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both frames in every iteration, so machine noise falls on both alike.
void OverheadBenchmark(benchmark::State& state, FrameScene scene) {
  if (Context() == nullptr) return state.SkipWithError("no EGL context");
  FrameFixture fixture(scene);
  if (!fixture.ready) return state.SkipWithError("the scene did not load");
  // The triangles of each, counted once before timing: a query in flight slows llvmpipe down.
  TriangleCounter frameCounter;
  TriangleCounter flatCounter;
  frameCounter.Begin();
  fixture.renderer->DrawFrame();
  frameCounter.End();
  flatCounter.Begin();
  fixture.renderer->DrawFlatReference();
  flatCounter.End();
  glFinish();
  const long long frameTriangles = frameCounter.Result();
  const long long flatTriangles = flatCounter.Result();
  using Clock = std::chrono::steady_clock;
  // Submitting is the calling thread's work (llvmpipe shades vertices and bins triangles
  // there); finishing is the rasteriser threads' work on the binned frame.
  Clock::duration full{};
  Clock::duration flat{};
  Clock::duration fullSubmit{};
  Clock::duration flatSubmit{};
  int drawCalls = 0;
  int flatDrawCalls = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    fixture.renderer->DrawFrame();
    const auto submitted = Clock::now();
    glFinish();
    const auto middle = Clock::now();
    drawCalls = fixture.renderer->LastFrameStats().drawCalls;
    fixture.renderer->DrawFlatReference();
    const auto flatSubmitted = Clock::now();
    glFinish();
    const auto end = Clock::now();
    full += middle - start;
    flat += end - middle;
    fullSubmit += submitted - start;
    flatSubmit += flatSubmitted - middle;
    flatDrawCalls = fixture.renderer->LastFrameStats().drawCalls;
  }
  if (!frameCounter.Supported()) state.SetLabel("the driver cannot count primitives: triangles unchecked");
  if (frameTriangles != flatTriangles) return state.SkipWithError("the yardstick draws other triangles than the frame");
  const auto perFrame = [&](Clock::duration total) {
    return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
  };
  state.counters["triangles"] = static_cast<double>(frameTriangles);
  state.counters["flat_triangles"] = static_cast<double>(flatTriangles);
  state.counters["draw_calls"] = drawCalls;
  state.counters["flat_draw_calls"] = flatDrawCalls;
  state.counters["renderer_ms"] = perFrame(full);
  state.counters["renderer_submit_ms"] = perFrame(fullSubmit);
  state.counters["flat_ms"] = perFrame(flat);
  state.counters["flat_submit_ms"] = perFrame(flatSubmit);
  state.counters["ratio"] = std::chrono::duration<double>(full).count() / std::chrono::duration<double>(flat).count();
}

void RendererOverhead(benchmark::State& state) { OverheadBenchmark(state, FrameScene::BuiltStory); }
BENCHMARK(RendererOverhead)->Unit(benchmark::kMillisecond)->UseRealTime();

void PuzzleBoxFrame(benchmark::State& state) { DrawFrameBenchmark(state, FrameScene::PuzzleBox); }
BENCHMARK(PuzzleBoxFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void PuzzleBoxOverhead(benchmark::State& state) { OverheadBenchmark(state, FrameScene::PuzzleBox); }
BENCHMARK(PuzzleBoxOverhead)->Unit(benchmark::kMillisecond)->UseRealTime();

void SceneOneFrame(benchmark::State& state) { DrawFrameBenchmark(state, FrameScene::SceneOne); }
BENCHMARK(SceneOneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void SceneOneOverhead(benchmark::State& state) { OverheadBenchmark(state, FrameScene::SceneOne); }
BENCHMARK(SceneOneOverhead)->Unit(benchmark::kMillisecond)->UseRealTime();

void SceneTwoFrame(benchmark::State& state) { DrawFrameBenchmark(state, FrameScene::SceneTwo); }
BENCHMARK(SceneTwoFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void SceneThreeFrame(benchmark::State& state) { DrawFrameBenchmark(state, FrameScene::SceneThree); }
BENCHMARK(SceneThreeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef REDHOOD_GAME_BINARY
extern "C" char** environ;

// Starts the game for one frame and returns the milliseconds until it says its first frame is on
// screen, or a negative number when it never does.
double TimeToFirstFrame(bool shaderCache, std::string& error) {
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "redhood-bench-process";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view line(*entry);
    if (line.starts_with("SDL_VIDEODRIVER=") || line.starts_with("SDL_AUDIODRIVER=") ||
        line.starts_with("MESA_SHADER_CACHE_DISABLE=")) {
      continue;
    }
    environment.emplace_back(line);
  }
  environment.emplace_back("SDL_VIDEODRIVER=offscreen");
  environment.emplace_back("SDL_AUDIODRIVER=dummy");
  if (!shaderCache) environment.emplace_back("MESA_SHADER_CACHE_DISABLE=true");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string binary = REDHOOD_GAME_BINARY;
  std::string frames = "--frames";
  std::string one = "1";
  std::string dataDir = "--data-dir";
  std::string dataPath = data.string();
  char* argv[] = {binary.data(), frames.data(), one.data(), dataDir.data(), dataPath.data(), nullptr};

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    error = "no pipe";
    return -1.0;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  double milliseconds = -1.0;
  if (spawned == 0) {
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
      output.append(buffer, static_cast<std::size_t>(got));
      if (milliseconds < 0.0 && output.find("first frame on screen") != std::string::npos) {
        milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (milliseconds < 0.0) error = "the game showed no frame: " + output.substr(0, 300);
  } else {
    error = std::string("cannot start the game: ") + std::strerror(spawned);
  }
  close(pipeEnds[0]);
  return milliseconds;
}

void ProcessStartToFirstFrame(benchmark::State& state) {
  const bool shaderCache = state.range(0) == 1;
  state.SetLabel(shaderCache ? "shader cache" : "no shader cache");
  double total = 0.0;
  for (auto _ : state) {
    std::string error;
    const double milliseconds = TimeToFirstFrame(shaderCache, error);
    if (milliseconds < 0.0) return state.SkipWithError(error.c_str());
    state.SetIterationTime(milliseconds / 1000.0);
    total += milliseconds;
  }
  state.counters["first_frame_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(ProcessStartToFirstFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
#endif

void StartToFirstFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  game::RegisterGameComponents();
  for (auto _ : state) {
    std::string error;
    if (!engine::InitDesktopVideo(error)) return state.SkipWithError(error.c_str());
    auto window = engine::DesktopWindow::Open({}, error);
    if (!window) return state.SkipWithError(error.c_str());
    {
      engine::HarnessOptions options;
      options.dataDir = std::filesystem::temp_directory_path() / "redhood-bench-start";
      engine::Harness harness(options);
      const glm::ivec2 size = window->DrawableSize();
      engine::Screen::SetSize(size.x, size.y);
      engine::InstallRender(harness.GetEngine());
      engine::InstallDesktop(harness.GetEngine());
      harness.LoadScene("SplashScreen");
      harness.GetEngine().Step(0.0);
      window->Present();
      glFinish();
      state.PauseTiming();
    }
    window.reset();
    engine::ShutdownDesktop();
    state.ResumeTiming();
  }
}
BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);


}  // namespace

BENCHMARK_MAIN();
#else
// A build without the desktop front end has no renderer to measure.
int main() { return 0; }
#endif
