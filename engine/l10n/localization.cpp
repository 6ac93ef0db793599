// The localisation table: the current language, the current translations built from the loaded
// scene's phrase tables, the localised components, the game's key forms and the install.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/graphics.h"
#include "engine/l10n/l10n.h"
#include "engine/scene/scene.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

constexpr std::string_view kLanguageSetting = "language";

// The localisation table of one engine.
class L10nSystem final : public EngineSystem {
 public:
  // Null both when no engine is current and when the current engine has no table.
  // CurrentLanguage() and LocalizedComponent::Reapply() use it so that they still work before
  // InstallL10n; code that needs a table goes through Get().
  static L10nSystem* Find() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? engine->System<L10nSystem>() : nullptr;
  }
  static L10nSystem& Get() {
    L10nSystem* system = Find();
    assert(system != nullptr && "Localization: no localisation table; call InstallL10n on the engine");
    return *system;
  }

  // Chosen on first use and then kept until SetLanguage() replaces it. Both ways of filling
  // language_ yield a name from Localization::Languages(), which LanguageIndex() relies on.
  const std::string& Language() {
    if (!language_) language_ = ChooseLanguage();
    return *language_;
  }

  // The name is checked before anything changes, so a refused call leaves both the stored setting
  // and the current language as they were. language_ must be set before ReapplyAll(), because the
  // components read it while they apply. With `remember` false the choice is not written to the
  // settings.
  bool SetLanguage(std::string_view name, bool remember) {
    if (!Localization::IsLanguage(name)) {
      Log::Error("l10n: unknown language '{}' (expected English or Bulgarian)", name);
      return false;
    }
    if (remember) Settings::SetString(kLanguageSetting, name);
    language_ = std::string(name);
    Localization::ReapplyAll();
    return true;
  }

  // English gives 0 and Bulgarian 1. ReadRow() stores a phrase's entries in this same order, so
  // the result indexes Phrase::entries directly.
  std::size_t LanguageIndex() {
    const auto& languages = Localization::Languages();
    return static_cast<std::size_t>(std::find(languages.begin(), languages.end(), Language()) - languages.begin());
  }

  // Runs at the start of each lookup, so it must be cheap when nothing changed: unless forced, it
  // compares the active scene's list of table names with the list last built from and stops if
  // they match. A scene change is therefore picked up by the next lookup without any notification.
  // With no current engine the list is empty, and so is the result.
  void Rebuild(bool force) {
    Engine* engine = Engine::Current();
    const std::vector<std::string> sources =
        engine != nullptr ? engine->Scenes().ActiveScenePhrases() : std::vector<std::string>{};
    if (!force && built_ && sources == builtFrom_) return;
    // Marked as built before loading. A table that fails to load is then reported once for this
    // list of sources, not again at each lookup; a forced rebuild or a different list tries again.
    built_ = true;
    builtFrom_ = sources;
    tables_.clear();
    translations_.clear();
    keys_.clear();
    for (const std::string& source : sources) {
      auto table = LoadTable(source, force);
      if (!table) continue;
      tables_.push_back(table);
      for (const Phrase& phrase : table->phrases) {
        // When two tables hold the same key, the entry is replaced but keys_ is left alone. Tables
        // giving A, B and then B, C yield the keys A, B, C, with B's phrase taken from the second
        // table.
        auto [it, inserted] = translations_.try_emplace(phrase.key, Entry{&phrase, table.get()});
        if (inserted) {
          keys_.push_back(phrase.key);
        } else {
          // A later table overrides an earlier one (a scene's own table over a shared one).
          it->second = Entry{&phrase, table.get()};
        }
      }
    }
  }

  // Owns nothing: both pointers lead into a PhraseTable that tables_ keeps alive while the entry
  // is in translations_.
  struct Entry {
    const Phrase* phrase = nullptr;
    const PhraseTable* table = nullptr;
  };

  // The result points into translations_, so use it before anything can rebuild the table, and do
  // not store it.
  const Entry* Lookup(std::string_view key) {
    Rebuild(false);
    auto it = translations_.find(std::string(key));
    return it == translations_.end() ? nullptr : &it->second;
  }

  const std::vector<std::string>& Keys() {
    Rebuild(false);
    return keys_;
  }

  // The entry of `key` of `kind` in the current language; "" when there is none.
  std::string EntryText(std::string_view key, PhraseKind kind, const Entry** found = nullptr) {
    const Entry* entry = Lookup(key);
    if (found != nullptr) *found = entry;
    // A key of another kind counts as not found, so asking for the text of an audio row gives "".
    // `found` is still set in that case, so a non-null entry alone does not mean the text is
    // there.
    if (entry == nullptr || entry->phrase->kind != kind) return {};
    const std::size_t index = LanguageIndex();
    return index < entry->phrase->entries.size() ? entry->phrase->entries[index] : std::string();
  }

  // Logs once per key, language and component kind that a localised component found nothing.
  void WarnMissing(std::string_view key, std::string_view what, const SceneObject& object) {
    // The line breaks keep the three parts apart, so different combinations cannot run together
    // into one marker. Keys in a table hold no control characters, as KeyProblem() refuses them.
    auto marker = std::string(key) + '\n' + Language() + '\n' + std::string(what);
    if (!warned_.insert(std::move(marker)).second) return;
    Log::Warning("l10n: no {} {} for the key '{}' (on '{}') in the loaded scene's phrase tables", Language(),
                 what, key, object.Name());
  }

 private:
  std::string ChooseLanguage() {
    // A remembered name is checked again because the setting may hold one that is not in
    // Languages(). It is then ignored but not overwritten, and the locale decides.
    if (Settings::HasKey(kLanguageSetting)) {
      std::string remembered = Settings::GetString(kLanguageSetting);
      if (Localization::IsLanguage(remembered)) return remembered;
      Log::Warning("l10n: the remembered language '{}' is not one the game has; choosing from the system locale",
                   remembered);
    }
    return LanguageFromLocale();
  }

  // Returns null when the file is not found or cannot be read, and failures are not cached. A
  // table with faulty rows still loads with its remaining rows.
  std::shared_ptr<const PhraseTable> LoadTable(const std::string& source, bool force) {
    const auto file = ContentPaths::Find(source);
    if (!file) {
      Log::Error("l10n: the scene '{}' names the phrase table '{}', which is in no content folder",
                 Engine::Current() != nullptr ? Engine::Current()->Scenes().ActiveSceneName() : std::string(),
                 source);
      return nullptr;
    }
    std::error_code error;
    // Taken before the file is read. If the file changes in between, the cache holds the older
    // stamp, and the next forced rebuild sees a difference and reads it again.
    const auto stamp = std::filesystem::last_write_time(*file, error);
    const auto size = std::filesystem::file_size(*file, error);
    const std::string path = file->string();
    auto cached = cache_.find(path);
    // Without `force` a cached table is used whatever the disk says; with it, the time and size
    // must both match, so a forced rebuild parses only files that changed. The source must match
    // too, since VoiceClipPath() builds voice paths from it and one file may be reached under two
    // names.
    if (cached != cache_.end() && cached->second.table->source == source &&
        (!force || (cached->second.stamp == stamp && cached->second.size == size))) {
      return cached->second.table;
    }
    auto table = ReadPhraseTable(*file, source);
    if (!table) return nullptr;
    auto shared = std::make_shared<const PhraseTable>(std::move(*table));
    cache_[path] = Cached{stamp, size, shared};
    return shared;
  }

  struct Cached {
    std::filesystem::file_time_type stamp;
    std::uintmax_t size = 0;
    std::shared_ptr<const PhraseTable> table;
  };

  std::optional<std::string> language_;
  bool built_ = false;
  std::vector<std::string> builtFrom_;
  // Holds the tables that the entries in translations_ point into. Replacing a table in cache_
  // alone does not free it while it is listed here.
  std::vector<std::shared_ptr<const PhraseTable>> tables_;
  std::unordered_map<std::string, Entry> translations_;
  std::vector<std::string> keys_;
  std::unordered_map<std::string, Cached> cache_;
  std::set<std::string> warned_;
};

// The clip path of an audio entry of `entry` (spoken entries live in the voice folder).
std::string ClipPathOf(const L10nSystem::Entry& entry, const std::string& text, const std::string& language) {
  const AudioEntry audio = ParseAudioEntry(text);
  switch (audio.form) {
    case AudioEntry::Form::None: return {};
    case AudioEntry::Form::Clip: return audio.value;
    case AudioEntry::Form::SpeakKey:
    // Both spoken forms use the key of the audio row itself, not the key of the text being spoken.
    // A row GREET_VOICE with the entry "=GREET" is looked up as .../GREET_VOICE.
    case AudioEntry::Form::SpeakText: return VoiceClipPath(entry.table->source, language, entry.phrase->key);
  }
  return {};
}

}  // namespace

// ---- languages ----

std::string LanguageFromLocale() {
  // The first variable that is set and not empty decides alone. LC_ALL=C with LANG=bg_BG.UTF-8
  // gives English, because LANG is not reached; LANG=bg_BG.UTF-8 by itself gives Bulgarian.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view locale(value);
    return locale.starts_with("bg") ? "Bulgarian" : "English";
  }
  return "English";
}

// Falls back to the first language, English, when there is no table to ask.
std::string Localization::CurrentLanguage() {
  L10nSystem* system = L10nSystem::Find();
  return system != nullptr ? system->Language() : Languages().front();
}

bool Localization::SetLanguage(std::string_view name) { return L10nSystem::Get().SetLanguage(name, true); }

bool Localization::SetLanguageForRun(std::string_view name) { return L10nSystem::Get().SetLanguage(name, false); }

// ---- translations ----

void Localization::RebuildTranslations(bool force) { L10nSystem::Get().Rebuild(force); }

std::vector<std::string> Localization::Keys() { return L10nSystem::Get().Keys(); }

// An empty prefix counts all keys. A key present in several tables counts once, as Keys() holds it
// once.
int Localization::CountKeysWithPrefix(std::string_view prefix) {
  const auto& keys = L10nSystem::Get().Keys();
  return static_cast<int>(std::count_if(keys.begin(), keys.end(), [&](const std::string& key) { return key.starts_with(prefix); }));
}

// The phrase belongs to a loaded table, so the pointer is good only until a rebuild drops that
// table. The phrase may be of any kind; the caller checks.
const Phrase* Localization::FindPhrase(std::string_view key) {
  const L10nSystem::Entry* entry = L10nSystem::Get().Lookup(key);
  return entry != nullptr ? entry->phrase : nullptr;
}

std::optional<std::string> Localization::GetText(std::string_view key) {
  L10nSystem& system = L10nSystem::Get();
  std::string text = system.EntryText(key, PhraseKind::Text);
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> Localization::GetAudioPath(std::string_view key) {
  L10nSystem& system = L10nSystem::Get();
  const L10nSystem::Entry* entry = nullptr;
  const std::string text = system.EntryText(key, PhraseKind::Audio, &entry);
  // Text that is not empty implies that Lookup() found an entry, so `entry` can be dereferenced
  // below.
  if (text.empty()) return std::nullopt;
  return ClipPathOf(*entry, text, system.Language());
}

std::shared_ptr<AudioClip> Localization::GetAudioClip(std::string_view key) {
  const auto path = GetAudioPath(key);
  return path ? Resources::Load<AudioClip>(*path) : nullptr;
}

std::optional<std::string> Localization::GetImagePath(std::string_view key) {
  std::string path = L10nSystem::Get().EntryText(key, PhraseKind::Image);
  if (path.empty()) return std::nullopt;
  return path;
}

std::shared_ptr<Sprite> Localization::GetSprite(std::string_view key) {
  const auto path = GetImagePath(key);
  return path ? Resources::LoadOrStandIn<Sprite>(*path) : nullptr;
}

void Localization::ReapplyAll() {
  Engine* engine = Engine::Current();
  if (engine == nullptr) return;
  // Objects may be added while components apply (a clip's load never adds any, but be safe).
  const std::size_t count = engine->AllObjects().size();
  // Goes by index and checks the size again at each step, because applying a component may change
  // the list and would invalidate iterators. Objects added during the pass are not visited.
  for (std::size_t i = 0; i < count && i < engine->AllObjects().size(); ++i) {
    SceneObject& object = *engine->AllObjects()[i];
    if (object.IsDestroyed()) continue;
    for (LocalizedComponent* component : object.GetComponents<LocalizedComponent>()) component->Reapply();
  }
}

// ---- localised components ----

void LocalizedComponent::SetTerm(std::string term) {
  if (term == term_) return;
  term_ = std::move(term);
  Reapply();
}

void LocalizedComponent::Reapply() {
  // An empty term applies nothing, so the target keeps what it last showed. The table check lets
  // components be created and given terms before InstallL10n.
  if (term_.empty() || L10nSystem::Find() == nullptr) return;
  Apply(term_);
}

namespace {

// The component a localised component shows its entry on, or nullptr (with a warning).
template <class Target>
Target* TargetOf(const LocalizedComponent& localized, std::string_view what, const std::string& key) {
  Target* target = localized.GetComponent<Target>();
  if (target == nullptr) {
    Log::Warning("l10n: {} on '{}' has no {} for '{}'", localized.TypeName(), localized.Object().Name(), what, key);
  }
  return target;
}

}  // namespace

void LocalizedText::Describe(TypeBuilder<LocalizedText>& type) { DescribeTerm(type); }

void LocalizedText::Apply(const std::string& key) {
  Text* text = TargetOf<Text>(*this, "Text", key);
  if (text == nullptr) return;
  auto found = Localization::GetText(key);
  // An empty entry counts as missing too, since GetText() returns nothing for it. The text is then
  // cleared, so that no words of the previous language stay on screen.
  if (!found) L10nSystem::Get().WarnMissing(key, "text", Object());
  text->text = found.value_or(std::string());
}

void LocalizedAudio::Describe(TypeBuilder<LocalizedAudio>& type) { DescribeTerm(type); }

void LocalizedAudio::Apply(const std::string& key) {
  AudioSource* source = TargetOf<AudioSource>(*this, "AudioSource", key);
  if (source == nullptr) return;
  auto clip = Localization::GetAudioClip(key);
  // A null clip has two causes: no entry, or a path whose clip did not load. The path is asked for
  // again so that this warning covers only the first.
  if (!clip && !Localization::GetAudioPath(key)) L10nSystem::Get().WarnMissing(key, "clip", Object());
  source->SetClip(std::move(clip));
}

void LocalizedImage::Describe(TypeBuilder<LocalizedImage>& type) { DescribeTerm(type); }

void LocalizedImage::Apply(const std::string& key) {
  Image* image = TargetOf<Image>(*this, "Image", key);
  if (image == nullptr) return;
  auto sprite = Localization::GetSprite(key);
  if (!sprite && !Localization::GetImagePath(key)) L10nSystem::Get().WarnMissing(key, "picture", Object());
  image->sprite = std::move(sprite);
}

// ---- generated content and install ----

std::filesystem::path GeneratedContentRoot() {
  // The environment variable wins and is taken as it is, without checking that the folder exists.
  // An empty value counts as unset.
  if (const char* fromEnvironment = std::getenv("REDHOOD_GENERATED_CONTENT"); fromEnvironment && *fromEnvironment) {
    return fromEnvironment;
  }
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto dir = executable.parent_path();
    // An installed game in /opt/x/bin finds /opt/x/share/redhood/generated; otherwise a folder
    // beside the executable is tried. A candidate counts only if it holds resources/, and
    // weakly_canonical then removes the "..". If neither fits, or /proc/self/exe cannot be read,
    // the path set at build time is used.
    for (const auto& candidate : {dir / "../share/redhood/generated", dir / "generated"}) {
      if (std::filesystem::is_directory(candidate / "resources", error)) {
        return std::filesystem::weakly_canonical(candidate, error);
      }
    }
  }
  return REDHOOD_GENERATED_CONTENT_DIR;
}

void InstallL10n(Engine& engine) {
  Registry::Register<LocalizedText>("LocalizedText");
  Registry::Register<LocalizedAudio>("LocalizedAudio");
  Registry::Register<LocalizedImage>("LocalizedImage");
  // The synthesised voices are content too; the generated root goes behind the others, which
  // never hold Voices/ themselves.
  const std::filesystem::path generated = GeneratedContentRoot();
  const auto& roots = ContentPaths::Roots();
  // The checks here and at AddSystem() let a second call pass without adding the root or the table
  // twice. The list is copied first because Roots() gives read-only access.
  if (std::find(roots.begin(), roots.end(), generated) == roots.end()) {
    std::vector<std::filesystem::path> extended = roots;
    extended.push_back(generated);
    ContentPaths::SetRoots(std::move(extended));
  }
  if (engine.System<L10nSystem>() == nullptr) engine.AddSystem<L10nSystem>();
}

}  // namespace engine
