// The Standard MIDI File writer.
#include <algorithm>
#include <cmath>

#include "tools/music/music.h"

namespace music {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes seven bits per byte, highest group first, with the top bit set on every byte but the
// last. The loop collects groups from the low end, so they are pushed in reverse: 480 gives 0x60,
// then 0x83, and goes out as 83 60. Five bytes are enough for any 32-bit value.
void PutVariable(Bytes& out, std::uint32_t value) {
  std::uint8_t buffer[5];
  int count = 0;
  buffer[count++] = value & 0x7F;
  while ((value >>= 7) != 0) buffer[count++] = static_cast<std::uint8_t>((value & 0x7F) | 0x80);
  while (count > 0) out.push_back(buffer[--count]);
}

void PutBigEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

struct Event {
  std::int64_t tick;
  int order;  // at one tick: settings, then releases, then strikes
  Bytes data;
};

void PutChunk(Bytes& out, std::vector<Event> events, std::int64_t endTick) {
  // Where tick and order both match, the stable sort keeps push order, so a track's name stays
  // ahead of its settings. Releases sort before strikes because a repeated pitch would otherwise
  // be silenced by the release of the note before it.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  // The chunk header carries the body's byte count, so the body is built first.
  Bytes body;
  std::int64_t now = 0;
  for (const Event& event : events) {
    // Times are stored as gaps from the previous event. The sort keeps them from going negative,
    // which the unsigned cast would turn into a huge wait.
    PutVariable(body, static_cast<std::uint32_t>(event.tick - now));
    body.insert(body.end(), event.data.begin(), event.data.end());
    now = event.tick;
  }
  // The end marker waits out the remaining ticks, so a track whose last note stops early still
  // lasts until endTick.
  PutVariable(body, static_cast<std::uint32_t>(std::max<std::int64_t>(0, endTick - now)));
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  PutBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
}

Bytes TrackName(const std::string& name) {
  Bytes data = {0xFF, 0x03};
  PutVariable(data, static_cast<std::uint32_t>(name.size()));
  data.insert(data.end(), name.begin(), name.end());
  return data;
}

}  // namespace

std::vector<std::uint8_t> WriteMidi(const Score& score, const MidiOptions& options) {
  const int repeats = std::max(1, options.repeats);
  const std::int64_t endTick = options.endTick >= 0 ? options.endTick : score.lengthTicks * repeats;

  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  PutBigEndian(out, static_cast<std::uint32_t>(score.tracks.size() + 1), 2);
  PutBigEndian(out, kTicksPerQuarter, 2);

  std::vector<Event> conductor;
  conductor.push_back({0, 0, TrackName(score.file.empty() ? "piece" : std::filesystem::path(score.file).stem().string())});
  // At tempo 100 this is 600000 microseconds, which fits the three bytes written below.
  const auto microsPerQuarter = static_cast<std::uint32_t>(std::lround(60'000'000.0 / score.tempo));
  Bytes tempo = {0xFF, 0x51, 0x03};
  PutBigEndian(tempo, microsPerQuarter, 3);
  conductor.push_back({0, 0, tempo});
  // The meter event stores the beat unit as a power of two: 8 becomes 3.
  int log2Unit = 0;
  while ((1 << log2Unit) < score.beatUnit) ++log2Unit;
  conductor.push_back({0, 0, {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(score.beatsPerBar),
                              static_cast<std::uint8_t>(log2Unit), 24, 8}});
  PutChunk(out, std::move(conductor), endTick);

  for (const Track& track : score.tracks) {
    // The channel shares a byte with the message type, so higher bits must not leak into it.
    const auto channel = static_cast<std::uint8_t>(track.channel & 0x0F);
    std::vector<Event> events;
    events.push_back({0, 0, TrackName(track.name)});
    events.push_back({0, 0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(track.program)}});
    events.push_back({0, 0, {static_cast<std::uint8_t>(0xB0 | channel), 7, static_cast<std::uint8_t>(track.volume)}});
    events.push_back({0, 0, {static_cast<std::uint8_t>(0xB0 | channel), 10, static_cast<std::uint8_t>(track.pan)}});
    events.push_back({0, 0, {static_cast<std::uint8_t>(0xB0 | channel), 91, static_cast<std::uint8_t>(track.reverb)}});
    events.push_back({0, 0, {static_cast<std::uint8_t>(0xB0 | channel), 93, 0}});  // no chorus: it would not loop
    for (int round = 0; round < repeats; ++round) {
      const std::int64_t offset = score.lengthTicks * round;
      for (const Note& note : track.notes) {
        const std::int64_t on = note.start + offset;
        // With a 1920-tick loop, two repeats and endTick 2400, a note at 960 is dropped from the
        // second round (2880), while one at 240 lasting 480 starts at 2160 and is cut at 2400.
        if (on >= endTick) continue;
        const std::int64_t off = std::min(on + note.length, endTick);
        const auto pitch = static_cast<std::uint8_t>(note.pitch);
        events.push_back({on, 2, {static_cast<std::uint8_t>(0x90 | channel), pitch, static_cast<std::uint8_t>(note.velocity)}});
        events.push_back({off, 1, {static_cast<std::uint8_t>(0x80 | channel), pitch, 0}});
      }
    }
    PutChunk(out, std::move(events), endTick);
  }
  return out;
}

}  // namespace music
