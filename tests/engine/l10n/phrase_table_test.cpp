// Phrase tables: the CSV form and the errors of malformed rows.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/l10n/l10n.h"

namespace {

using engine::ParsePhraseTable;
using engine::PhraseKind;

TEST(PhraseTable, ReadsQuotedFieldsWithCommasQuotesAndLineBreaks) {
  // Besides the quoting, the text mixes CRLF and LF line ends, a byte order mark, capitals in the
  // header and a blank line; none of these may cause an error.
  const std::string text =
      "\xEF\xBB\xBF"
      "Key,Kind,English,Bulgarian,Voice\r\n"
      "A,text,\"Hello, you\",\"Здравей, ти\"\r\n"
      "B,text,\"She said \"\"go\"\".\",\"Тя каза \"\"тръгвай\"\".\"\r\n"
      "\r\n"
      "C,text,\"one\r\ntwo\",\"едно\nдве\"\r\n"
      "D,audio,=A,say:Здравей,Wolf\r\n"
      "E,image,Textures/A,\r\n";
  const auto table = ParsePhraseTable(text, "t.csv", "phrases/t.csv");
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(table.errors.empty()) << table.errors.front().message;
  ASSERT_EQ(table.phrases.size(), 5u);
  EXPECT_EQ(table.phrases[0].entries, (std::vector<std::string>{"Hello, you", "Здравей, ти"}));
  EXPECT_EQ(table.phrases[1].entries[0], "She said \"go\".");
  // A CRLF inside a quoted field is stored as a single LF, so both languages come out with the
  // same kind of line break.
  EXPECT_EQ(table.phrases[2].entries, (std::vector<std::string>{"one\ntwo", "едно\nдве"}));
  EXPECT_EQ(table.phrases[2].line, 5);
  EXPECT_EQ(table.phrases[3].kind, PhraseKind::Audio);
  EXPECT_EQ(table.phrases[3].voice, "Wolf");
  EXPECT_EQ(table.phrases[4].kind, PhraseKind::Image);
  EXPECT_EQ(table.phrases[4].entries[1], "") << "an empty entry: none in that language";
  EXPECT_EQ(table.phrases[4].voice, "") << "a row may leave out the optional voice field";
}

TEST(PhraseTable, AMalformedRowIsReportedAtItsLineAndColumnAndSkipped) {
  struct Case {
    const char* row;
    // Line and column both count from 1. A missing field is placed just past the end of the row:
    // "A,text,a" has 8 characters and its error is at column 9. A surplus field is placed at its
    // start, column 14 in "A,text,a,б,x,y".
    int line;
    int column;
    const char* problem;
  };
  // Each row goes on line 2, between the header and a good row.
  const Case cases[] = {
      {"A,txt,a,б", 2, 3, "unknown kind 'txt'"},
      {"A,text,a", 2, 9, "this row has 3 fields"},
      {"A,text,a,б,x,y", 2, 14, "this row has 6 fields"},
      {"A,text,a\"b,в", 2, 9, "a quote inside an unquoted field"},
      {"A,text,\"ab\"c,в", 2, 12, "unexpected text after a closing quote"},
      {",text,a,б", 2, 1, "the key is empty"},
      {"A B,text,a,б", 2, 1, "holds a space"},
      {"A/B,text,a,б", 2, 1, "holds a slash"},
      {"A,image,../x,б", 2, 9, "English entry: the resource path '../x' must stay inside"},
      {"A,audio,=NOPE,б", 2, 9, "no text row 'NOPE'"},
      {"A,audio,say:,б", 2, 9, "nothing to say"},
      {"Ok,text,a,б\nOk,text,b,в", 3, 1, "the key 'Ok' is already on line 2"},
      {"A,text,\xff,б", 2, 8, "not valid UTF-8"},
      {"A,text,\"a\nb\xff\",б", 3, 2, "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("key,kind,English,Bulgarian,voice\n") + c.row + "\nGood,text,fine,добре\n";
    const auto table = ParsePhraseTable(text, "t.csv");
    // Exactly one error per case: a bad row must not set off follow-on errors, neither for itself
    // nor for the good row after it.
    ASSERT_EQ(table.errors.size(), 1u) << c.row;
    EXPECT_EQ(table.errors[0].line, c.line) << c.row;
    EXPECT_EQ(table.errors[0].column, c.column) << c.row;
    EXPECT_NE(table.errors[0].message.find(c.problem), std::string::npos) << c.row << ": " << table.errors[0].message;
    ASSERT_NE(table.Find("Good"), nullptr) << "the rest of the table still loads: " << c.row;
  }
}

TEST(PhraseTable, ColumnsCountCharactersAndAnUnclosedQuoteResumesOnTheNextLine) {
  const auto table = ParsePhraseTable(
      "key,kind,English,Bulgarian\n"
      "A,text,Ябълка,\"Ябълка\"x\n"
      "B,text,\"never closed,б\n"
      "C,text,fine,добре\n",
      "t.csv");
  ASSERT_EQ(table.errors.size(), 2u);
  EXPECT_EQ(table.errors[0].line, 2);
  // The stray x follows 7 characters, a word of 6, a comma, and a quoted word of 8, so it is
  // number 23. Counted in bytes it would be at 35, as each of the 12 letters takes two.
  EXPECT_EQ(table.errors[0].column, 23) << "Cyrillic letters count as one column each";
  EXPECT_EQ(table.errors[1].line, 3);
  EXPECT_EQ(table.errors[1].column, 8);
  EXPECT_NE(table.errors[1].message.find("never closed"), std::string::npos);
  EXPECT_NE(table.Find("C"), nullptr);
}

TEST(PhraseTable, EveryOneOfManyBadRowsIsReportedOnceWithItsLineAndColumn) {
  struct Kind {
    const char* row;  // after the key
    int column;       // of the error, less the key's five columns
    const char* problem;
  };
  const Kind kinds[] = {
      {",txt,a,б", 2, "unknown kind 'txt'"},
      {",text,a\"b,в", 8, "a quote inside an unquoted field"},
      {",text,a", 8, "this row has 3 fields"},
      {",text,\"ab\"c,в", 11, "unexpected text after a closing quote"},
  };
  // Enough rows to repeat each of the four kinds 500 times, each followed by a different kind, so
  // that recovery from one error is checked against the next.
  constexpr int kRows = 2000;
  std::string text = "key,kind,English,Bulgarian\n";
  // Starting at 1000 keeps the number at four digits up to K2999. All keys are thus unique and
  // five columns wide, which the column check below relies on.
  for (int i = 0; i < kRows; ++i) text += "K" + std::to_string(1000 + i) + kinds[i % 4].row + "\n";
  text += "Good,text,fine,добре\n";
  const auto table = ParsePhraseTable(text, "t.csv");
  ASSERT_EQ(table.errors.size(), static_cast<std::size_t>(kRows));
  for (int i = 0; i < kRows; ++i) {
    const Kind& kind = kinds[i % 4];
    const engine::TableError& error = table.errors[static_cast<std::size_t>(i)];
    ASSERT_EQ(error.line, i + 2);
    ASSERT_EQ(error.column, 5 + kind.column) << "line " << error.line;  // "K1000" is five columns
    ASSERT_NE(error.message.find(kind.problem), std::string::npos) << "line " << error.line << ": " << error.message;
  }
  EXPECT_NE(table.Find("Good"), nullptr);
}

TEST(PhraseTable, AHeaderWithoutTheRequiredColumnsLoadsNothing) {
  const auto table = ParsePhraseTable("key,kind,English\nA,text,a\n", "t.csv");
  // The row under the bad header is not reported as well: with a required column missing, the
  // header's error is the only one.
  ASSERT_EQ(table.errors.size(), 1u);
  EXPECT_EQ(table.errors[0].line, 1);
  EXPECT_NE(table.errors[0].message.find("lacks the column 'Bulgarian'"), std::string::npos);
  EXPECT_TRUE(table.phrases.empty());
  EXPECT_FALSE(ParsePhraseTable("", "empty.csv").errors.empty());
}

TEST(PhraseTable, ReadingAFileLogsEachErrorWithFileLineAndColumn) {
  engine::LogCapture capture;
  engine::Log::SetPrintToStderr(false);
  // The optional has a value although the file holds a bad row: row errors go to the log and into
  // the table, and the good rows are kept.
  const auto table = engine::ReadPhraseTable(REDHOOD_SOURCE_DIR "/tests/content/l10n/broken/phrases/Broken.csv");
  engine::Log::SetPrintToStderr(true);
  ASSERT_TRUE(table.has_value());
  EXPECT_TRUE(capture.Contains("l10n: " REDHOOD_SOURCE_DIR "/tests/content/l10n/broken/phrases/Broken.csv:3:6: unknown kind 'tekst'",
                               engine::LogLevel::Error))
      << capture.Joined();
  EXPECT_EQ(table->phrases.size(), 2u);
}

TEST(AudioEntry, NamesAClipOrALineToSpeak) {
  using Form = engine::AudioEntry::Form;
  // The start of the entry decides its form: "=" refers to the text row with that key, "say:"
  // gives the words directly, with the space after the colon dropped, and a plain value is a clip
  // path.
  EXPECT_EQ(engine::ParseAudioEntry("Sfx/Apples").form, Form::Clip);
  EXPECT_EQ(engine::ParseAudioEntry("=SCENEONE_TASK").value, "SCENEONE_TASK");
  EXPECT_EQ(engine::ParseAudioEntry("say: Браво!").value, "Браво!");
  EXPECT_EQ(engine::ParseAudioEntry("").form, Form::None);
  // Folder and extension of the table are dropped and its bare name becomes part of the path.
  // Lookup in the game and the output of the voice build have to agree on this form.
  EXPECT_EQ(engine::VoiceClipPath("phrases/SceneOne.csv", "Bulgarian", "DialogueLine3"),
            "Voices/SceneOne/Bulgarian/DialogueLine3");
}

}  // namespace
