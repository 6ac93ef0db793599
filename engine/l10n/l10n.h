// Localisation: phrase tables, the current language, and the localised text, audio and image
// components.
//
// Every word the child reads or hears and every picture that differs between the languages
// comes from a phrase table. A table is a CSV file (RFC 4180, UTF-8, a byte-order mark is
// tolerated) under phrases/ in a content root, with a header row naming its columns:
//
//   key,kind,English,Bulgarian,voice
//   SCENEONE_DIALOGUE_1,text,"Good morning, Mother!","Добро утро, мамо!"
//   DialogueLine1,audio,=SCENEONE_DIALOGUE_1,=SCENEONE_DIALOGUE_1,RRH
//   LocalizedWinAudio,audio,"say:Well done!","say:Браво!"
//   FoodAudioApples,audio,Audio/Food/Apples,Audio/Food/Apples
//   IMAGE_SCENEONE,image,Textures/Intro/SceneOne,Textures/Intro/SceneOne_bg
//
// Columns (matched by name, in any order, case-insensitively): `key`; `kind` (text, audio or
// image); one column per language ("English", "Bulgarian"); and an optional `voice`, the
// character who speaks an audio row (RRH, Mother, Wolf, GrandMother, Hunter; empty: the
// narrator). An empty entry means the phrase has none in that language.
//   - A text entry is the text itself; quoted fields may hold commas, quotes ("") and line
//     breaks.
//   - An audio entry is a clip resource path (resources/<path>.{ogg,wav,flac}), or a line the
//     voice build speaks: "=KEY" speaks the text row KEY of the same table in that language,
//     "say:TEXT" speaks TEXT. Spoken entries are synthesised at build time (tools/voices) into
//     Voices/<table>/<Language>/<key> below the generated content root.
//   - An image entry is a sprite resource path (resources/<path>.png).
// Keys are case-sensitive and hold no spaces, control characters, '/' or '\'. A malformed row is
// reported as "l10n: FILE:LINE:COLUMN: problem" (columns count characters from 1) and skipped;
// the rest of the table still loads.
//
// Each scene file names its phrase tables (`phrases: [...]`, paths from the content root). The
// current translations are built from the tables of the loaded scene, so a key several scenes
// use resolves to the loaded scene's phrase; a later table overrides an earlier one's key.
//
// Depends on engine/core, engine/scene (content paths, the active scene's tables), engine/audio
// (clips), engine/ui (texts, images), engine/graphics (sprites) and engine/storage (the
// remembered language). Never synthesises speech at run time and never writes a table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine {

struct AudioClip;
struct Texture;
using Sprite = Texture;

// ---- phrase tables ----

enum class PhraseKind { Text, Audio, Image };
std::string_view PhraseKindName(PhraseKind kind);

struct Phrase {
  std::string key;
  PhraseKind kind = PhraseKind::Text;
  std::vector<std::string> entries;  // one per language, in Localization::Languages() order
  std::string voice;                 // who speaks an audio row; "" for the narrator
  // Where the row and its fields start in the file (for messages); voiceColumn 0: no voice.
  int line = 0;
  int keyColumn = 0;
  std::vector<int> entryColumns;
  int voiceColumn = 0;
};

// A problem found in a table, at a character position (both 1-based).
struct TableError {
  int line = 0;
  int column = 0;
  std::string message;
};

struct PhraseTable {
  std::string file;    // named in messages
  std::string source;  // the path it was named by ("phrases/SceneOne.csv"); picks its voice folder
  std::vector<Phrase> phrases;    // the good rows, in file order
  std::vector<TableError> errors;

  const Phrase* Find(std::string_view key) const;
};

// Parses a phrase table. Errors are collected, not logged.
PhraseTable ParsePhraseTable(std::string_view text, std::string file, std::string source = {});
// Reads and parses a table file and logs every error as "l10n: FILE:LINE:COLUMN: problem".
// None when the file cannot be read.
std::optional<PhraseTable> ReadPhraseTable(const std::filesystem::path& file, std::string source = {});

// What an audio entry says: a clip resource path, or a line for the voice build to speak.
struct AudioEntry {
  enum class Form { None, Clip, SpeakKey, SpeakText };
  Form form = Form::None;
  std::string value;  // the clip path, the text key, or the text
};
AudioEntry ParseAudioEntry(std::string_view entry);
// The clip resource path of a spoken entry of `key` in `table` ("phrases/SceneOne.csv") for
// `language`: "Voices/SceneOne/English/DialogueLine1".
std::string VoiceClipPath(std::string_view tableSource, std::string_view language, std::string_view key);

// Where build steps write content made from the sources (voices): a content root of its own,
// which InstallL10n adds behind the others. REDHOOD_GENERATED_CONTENT overrides
// it; an installed game finds it beside its content; a build tree uses <build>/generated.
std::filesystem::path GeneratedContentRoot();

// ---- the localisation table ----

// The languages, the current one, and the current translations. Static functions acting on the
// current engine's table (InstallL10n adds it); main thread only.
class Localization {
 public:
  // "English" and "Bulgarian", in this order.
  static const std::vector<std::string>& Languages();
  static bool IsLanguage(std::string_view name);

  // The current language. Chosen on first use: the one given for this run, else the one
  // remembered in the settings (key "language"), else Bulgarian when the system locale
  // (LC_ALL, LC_MESSAGES, LANG, in that order) is Bulgarian, else English.
  static std::string CurrentLanguage();
  // Makes `name` current, remembers it for the next runs and re-applies every localised
  // component. An unknown name is refused (logged) and returns false.
  static bool SetLanguage(std::string_view name);
  // The same for this run only (the --language option): nothing is remembered.
  static bool SetLanguageForRun(std::string_view name);

  // Rebuilds the current translations from the loaded scene's tables. Forced, the tables are
  // read again even when the scene's list has not changed (files edited since are picked up).
  // Lookups rebuild by themselves, unforced, when the scene's list has changed.
  static void RebuildTranslations(bool force = true);
  // The keys of the current translations, in table and row order (never sorted).
  static std::vector<std::string> Keys();
  // How many keys of the current translations start with `prefix` (case-sensitive).
  static int CountKeysWithPrefix(std::string_view prefix);
  static const Phrase* FindPhrase(std::string_view key);

  // The text of `key` in the current language; none when the key is missing, is not a text,
  // or has no entry in this language. There is no fallback to another language.
  static std::optional<std::string> GetText(std::string_view key);
  // The clip resource path of an audio key in the current language; none as for GetText.
  static std::optional<std::string> GetAudioPath(std::string_view key);
  static std::shared_ptr<AudioClip> GetAudioClip(std::string_view key);
  // The sprite resource path of an image key in the current language.
  static std::optional<std::string> GetImagePath(std::string_view key);
  static std::shared_ptr<Sprite> GetSprite(std::string_view key);

  // Re-applies every localised component of every object in memory, shown or hidden.
  static void ReapplyAll();
};

// The language the system locale asks for: "Bulgarian" when the first set of LC_ALL,
// LC_MESSAGES and LANG starts with "bg", else "English".
std::string LanguageFromLocale();

// ---- localised components ----

// Holds one translation key and shows its entry in the current language on a component of the
// same object. Setting a different key applies it at once; setting the held key does nothing
// (Reapply forces it). Every component re-applies when the language changes and when enabled.
// A key with no entry in the current language leaves the target empty (no text, no clip, no
// sprite) and logs a warning once per key and language.
class LocalizedComponent : public Component {
 public:
  const std::string& Term() const { return term_; }
  void SetTerm(std::string term);
  // Applies the held key's entry again, even though the key is unchanged.
  void Reapply();

 protected:
  void OnEnable() override { Reapply(); }
  // Shows `key`'s entry on the target.
  virtual void Apply(const std::string& key) = 0;
  // The scene-file form shared by the three: `term` and the methods SetTerm and Reapply.
  template <class T>
  static void DescribeTerm(TypeBuilder<T>& type) {
    type.Field("term", static_cast<std::string T::*>(&LocalizedComponent::term_))
        .Method("SetTerm", static_cast<void (T::*)(std::string)>(&LocalizedComponent::SetTerm))
        .Method("Reapply", static_cast<void (T::*)()>(&LocalizedComponent::Reapply));
  }

  std::string term_;
};

// On a UI Text: shows the text entry of its key.
class LocalizedText final : public LocalizedComponent {
 public:
  static void Describe(TypeBuilder<LocalizedText>& type);

 protected:
  void Apply(const std::string& key) override;
};

// On an AudioSource: sets the source's clip to the audio entry of its key. Never plays it.
class LocalizedAudio final : public LocalizedComponent {
 public:
  static void Describe(TypeBuilder<LocalizedAudio>& type);

 protected:
  void Apply(const std::string& key) override;
};

// On a UI Image: shows the sprite entry of its key.
class LocalizedImage final : public LocalizedComponent {
 public:
  static void Describe(TypeBuilder<LocalizedImage>& type);

 protected:
  void Apply(const std::string& key) override;
};

// Registers the localised components and adds the localisation table to the engine.
void InstallL10n(Engine& engine);

}  // namespace engine
