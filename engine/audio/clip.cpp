// Audio clips: decoding with libsndfile and the resource loader.
#include <sndfile.h>

#include <algorithm>
#include <array>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

// Order is preference: within one content root, .ogg wins over .wav and .wav over .flac. The match
// is case-sensitive, so "x.WAV" counts as having no known extension.
constexpr std::array<std::string_view, 3> kClipExtensions = {".ogg", ".wav", ".flac"};

// Lets unique_ptr close the file on every return path of Decode. unique_ptr skips its deleter when
// null, so sf_close is not reached after a failed open.
struct SndFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Decode(const std::filesystem::path& file, std::string path) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> handle(sf_open(file.c_str(), SFM_READ, &info));
  if (!handle) {
    // There is no handle to ask after a failed open; passing null makes libsndfile report the
    // error of that open.
    Log::Error("audio: {}: cannot decode: {}", file.string(), sf_strerror(nullptr));
    return nullptr;
  }
  // Checked before the sizes are computed: a negative frame count cast to size_t would ask for an
  // enormous buffer.
  if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
    Log::Error("audio: {}: cannot decode: {} channels at {} Hz", file.string(), info.channels,
               info.samplerate);
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->path = std::move(path);
  clip->channels = info.channels;
  clip->sampleRate = info.samplerate;
  clip->samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  // Counts frames, not floats, so the buffer holds frames times channels: 1000 stereo frames need
  // 2000 floats.
  const sf_count_t read = sf_readf_float(handle.get(), clip->samples.data(), info.frames);
  if (read < 0) {
    Log::Error("audio: {}: cannot decode: {}", file.string(), sf_strerror(handle.get()));
    return nullptr;
  }
  // Some encoders overstate the frame count; keep what was actually there.
  clip->samples.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::vector<float> samples, int channels,
                                                  int sampleRate, std::string path) {
  auto clip = std::make_shared<AudioClip>();
  clip->path = std::move(path);
  clip->channels = channels > 0 ? channels : 1;
  clip->sampleRate = sampleRate > 0 ? sampleRate : 44100;
  clip->samples = std::move(samples);
  // Drops a trailing partial frame: 7 stereo samples become 6. The channel count was made positive
  // above, so the modulo cannot divide by zero.
  clip->samples.resize(clip->samples.size() - clip->samples.size() % static_cast<std::size_t>(clip->channels));
  return clip;
}

std::optional<std::filesystem::path> FindClipFile(std::string_view path) {
  // Clip paths are data: keep them inside the content roots.
  const std::filesystem::path relative(path);
  // Appending an absolute path would replace "resources" altogether. ".." is compared with whole
  // path components, so a name such as "a..b" still passes.
  if (path.empty() || relative.is_absolute() ||
      std::find(relative.begin(), relative.end(), "..") != relative.end()) {
    return std::nullopt;
  }
  const std::filesystem::path base = std::filesystem::path("resources") / std::string(path);
  const std::string extension = base.extension().string();
  for (std::string_view known : kClipExtensions) {
    // A path that names its format is final: if that file is missing, the other formats are not
    // tried.
    if (extension == known) return ContentPaths::Find(base);
  }
  // One root at a time, so a clip in a root in front wins over any format in a later one.
  for (const auto& root : ContentPaths::Roots()) {
    for (std::string_view known : kClipExtensions) {
      std::error_code error;
      std::filesystem::path candidate = root / base;
      // Appends instead of replacing the extension, so "line.01" becomes "line.01.ogg" and not
      // "line.ogg".
      candidate += std::string(known);
      if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
  }
  return std::nullopt;
}

namespace audio_detail {

// The conversion to shared_ptr<void> keeps the clip's own deleter, so the last owner still
// destroys an AudioClip.
std::shared_ptr<void> LoadClipResource(std::string_view path) {
  const auto file = FindClipFile(path);
  if (!file) {
    Log::Error("audio: no clip '{}' (looked for resources/{}.ogg, .wav or .flac)", path, path);
    return nullptr;
  }
  return AudioClip::Decode(*file, std::string(path));
}

}  // namespace audio_detail
}  // namespace engine
