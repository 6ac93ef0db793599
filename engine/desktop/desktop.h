// Desktop: the SDL2 front end of the game on a Linux computer. The window and its GL context,
// the event loop's mapping of mouse, touch and keys to the engine's input, the engine's display
// settings (frame rate, vertical sync, screen sleep), the sound device that pulls the engine's
// mixer, the browser behind the platform's open-address operation, and the simulated hand-held
// camera: the phone the child holds, moved with the mouse and keys inside the virtual room.
//
// Depends on engine/core (input, display settings), engine/camera, engine/audio (the mixer),
// engine/platform (the URL opener) and SDL2. Never draws (engine/render does) and never touches
// scene content beyond the main camera's pose.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

// ---- the hand-held camera ----

// What the player's hands do to the phone this frame; the event loop fills it in, the camera
// system reads and clears it once a frame.
struct HandHeldCameraInput {
  glm::vec2 look{0.0f};      // drag, pixels this frame (x right, y up)
  glm::vec3 move{0.0f};      // held keys: x right, z forward, each -1..1
  float closer = 0.0f;       // wheel notches this frame, positive towards what it looks at
  bool reset = false;        // back to where the scene put the camera
};

struct HandHeldCameraDef {
  float lookDegreesPerPixel = 0.12f;
  float walkSpeed = 0.6f;          // metres per second with a key held
  float wheelStep = 0.08f;         // metres per wheel notch
  float smoothingSeconds = 0.18f;  // how long the hand takes to reach where it is led
  float maxPitchDegrees = 80.0f;
  float reach = 2.5f;              // metres from where the scene put the camera, at most
  float tremorMetres = 0.0012f;    // the slight unsteadiness of a held phone
};

// Moves Camera::Main() like a phone held in a hand: the pose the scene gave the camera is where
// the hand starts, drags turn it, keys and the wheel carry it, and the pose follows what the
// hand is led to with a smooth lag and a faint tremor. A new main camera, a new scene, or a
// camera that something else moved starts the hand again from the camera's pose.
class HandHeldCameraSystem final : public EngineSystem {
 public:
  explicit HandHeldCameraSystem(HandHeldCameraDef def = {});

  static HandHeldCameraSystem* Find();

  HandHeldCameraInput& Input() { return input_; }
  void AfterUpdate() override;
  void AfterSceneLoad() override;

  // Where the hand is led: yaw and pitch in degrees from the start pose, offset in metres.
  float TargetYaw() const { return targetYaw_; }
  float TargetPitch() const { return targetPitch_; }
  glm::vec3 TargetOffset() const { return targetOffset_; }

 private:
  HandHeldCameraDef def_;
  HandHeldCameraInput input_;
  HandleId camera_;  // the camera whose start pose is the base
  glm::vec3 basePosition_{0.0f};
  glm::quat baseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 placedPosition_{0.0f};  // the pose this system gave the camera last frame
  glm::quat placedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float targetYaw_ = 0.0f;
  float targetPitch_ = 0.0f;
  glm::vec3 targetOffset_{0.0f};
  float yaw_ = 0.0f;
  float pitch_ = 0.0f;
  glm::vec3 offset_{0.0f};
  float tremorTime_ = 0.0f;
};

// ---- window ----

struct WindowDef {
  std::string title = "Red Hood";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
};

// The game's window with its GL context (GLES 3.0, or GL 3.3 core where ES is unavailable).
class DesktopWindow {
 public:
  // Opens the window (SDL's video must be initialised); null, with the reason in `error`,
  // when no window or context can be had.
  static std::unique_ptr<DesktopWindow> Open(const WindowDef& def, std::string& error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // The drawable size in pixels (what the renderer fills).
  glm::ivec2 DrawableSize() const;
  // The window size in its own units (what mouse events report).
  glm::ivec2 WindowSize() const;
  // The window's icon: RGBA pixels, rows top first.
  void SetIcon(int width, int height, const std::vector<std::uint8_t>& pixels);
  void ToggleFullscreen();
  bool IsFullscreen() const;
  // Shows the drawn frame.
  void Present();
  // Vertical sync, frame pacing and screen sleep from the engine's settings; applied when they
  // change. Returns the frame time to pace to (seconds, 0: none).
  double ApplyDisplaySettings(const DisplaySettings& settings);
  std::string Description() const;  // GL version and renderer

 private:
  DesktopWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::optional<DisplaySettings> applied_;
  double frameSeconds_ = 0.0;
};

// ---- events ----

// What the event loop asks of the app after a batch of events.
struct EventResult {
  bool quit = false;
  bool resized = false;
};

// Maps SDL events to the engine's input and the hand-held camera: the left button (or the first
// touch) is the primary pointer, a press is a tap at once; a drag further than a few pixels, or
// with the right button, turns the camera; W/A/S/D and the arrows carry it, the wheel brings it
// closer; F11 toggles fullscreen, Escape leaves fullscreen. Screen points are bottom-left, y up.
class EventRouter {
 public:
  explicit EventRouter(DesktopWindow& window) : window_(window) {}
  // Handles every pending event; keys held are sampled too.
  EventResult Poll();
  // Handles one event (exposed for tests).
  void Handle(const SDL_Event& event, EventResult& result);

 private:
  glm::vec2 ToScreen(float windowX, float windowY) const;
  glm::vec2 TouchToScreen(float normalizedX, float normalizedY) const;
  void Look(glm::vec2 deltaPixels);
  Touch* FindFinger(int fingerId);

  DesktopWindow& window_;
  bool leftDown_ = false;
  bool rightDown_ = false;
  bool dragging_ = false;
  glm::vec2 pressAt_{0.0f};
  glm::vec2 last_{0.0f};
  std::int64_t leadFinger_ = -1;
  std::vector<Touch> fingers_;  // this frame's touches
};

// ---- sound ----

// SDL2's audio device, pulling stereo float blocks from the mixer on its own thread.
class SdlAudioOutput final : public AudioOutput {
 public:
  ~SdlAudioOutput() override;
  bool Open(Mixer& mixer) override;
  void Close() override;
  std::string_view Name() const override { return name_; }

 private:
  std::uint32_t device_ = 0;
  Mixer* mixer_ = nullptr;
  std::string name_ = "sdl";
};

// ---- set-up ----

// Initialises SDL's video (and events); false, with the reason, when there is no display.
bool InitDesktopVideo(std::string& error);
// True when a window could be opened here (a display exists). When there is one, SDL's video
// stays initialised for InitDesktopVideo (ShutdownDesktop ends it); when not, SDL is left as it
// was and `why`, when given, says what was missing.
bool DisplayAvailable(std::string* why = nullptr);
void ShutdownDesktop();

// Hands the platform's open-address operation to SDL_OpenURL (never a shell); the platform's own
// http/https/file check still runs first.
void InstallBrowser();

// Adds the hand-held camera and plugs the SDL sound device into the engine's audio (the null
// device, with a log line, when none opens).
void InstallDesktop(Engine& engine);

}  // namespace engine
