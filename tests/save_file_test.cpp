// Save files: the head a person can read, written and read back whole, every damaged or other
// save refused with its own line, files written whole or not at all, and where the slots live.
#include "session/save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine/input_file.h"
#include "machine/machine_state.h"
#include "tests/temp_folder.h"

namespace {

using testing_support::Contents;
using testing_support::Names;
using testing_support::Put;
using testing_support::TempFolder;

// A state of every byte value, the line feed among them: the state is bytes, never lines.
std::vector<uint8_t> EveryByte() {
  // The 15 bytes of the magic and the 256 values after them make 271, the count that the expected
  // state line and several damaged cases spell out. A change of length here has to be made in
  // those texts too.
  const std::string magic = "WILDBLAZE STATE";
  std::vector<uint8_t> state(magic.begin(), magic.end());
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) state.push_back(static_cast<uint8_t>(b));
  return state;
}

// The fixture the other tests copy and alter. The damaged cases search for its exact texts, such
// as "04:32" or "I5 D1", so a changed value here must be changed there as well. stateDigest stays
// at its default, since the writer works the digest out from the state.
SavedGame Sample() {
  SavedGame save;
  save.gameVersion = kGameVersion;
  save.savedAt = "2027-01-05 04:32";
  // Day 2 at 13:07. A second day makes the head name the day, and the single-digit minute shows
  // the padding to two digits.
  save.clock = {2, 13, 7};
  save.clockReadsPerSecond = 20000;
  save.soundCard = true;
  save.blaster = "A220 I5 D1 T4";
  // The second digest is small on purpose: 42 is 2a in hex and must come out as 000000000000002a,
  // filled to sixteen digits.
  save.files = {{"fmap.dat", 37120, 0x0123456789abcdefull}, {"clik.wav", 1234, 42}};
  save.state = EveryByte();
  return save;
}

// The digest the state keeps of itself, as the head names it.
std::string DigestText(const std::vector<uint8_t>& state) {
  // Sixteen hex digits and the closing zero byte.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(MachineStateDigest(state)));
  return text;
}

// The sample's head as docs/save_format.md describes it.
std::string SampleHead() {
  // Written out by hand, so a change in the writer's wording, order or padding shows up as a
  // difference. Just the state's digest is computed.
  return "WILDBLAZE SAVE 1\n"
         "game: wildblaze 2.0\n"
         "saved at: 2027-01-05 04:32\n"
         "clock: day 2 13:07\n"
         "clock reads per second: 20000\n"
         "sound card: yes\n"
         "blaster: A220 I5 D1 T4\n"
         "file: 37120 0123456789abcdef fmap.dat\n"
         "file: 1234 000000000000002a clik.wav\n"
         "state: 271 bytes, digest " +
         DigestText(EveryByte()) + "\n";
}

std::string AsText(const std::vector<uint8_t>& bytes) {
  // Built from the range, not from a C string, so the zero byte in the state does not end the text
  // early.
  return std::string(bytes.begin(), bytes.end());
}
std::vector<uint8_t> AsBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Compares what a caller puts into a save. The format is held against the constant, and
// stateDigest is left out because the written sample does not carry the value that the reader
// fills in; the round-trip test checks it apart.
void ExpectSame(const SavedGame& read, const SavedGame& written) {
  EXPECT_EQ(read.format, kSaveFormat);
  EXPECT_EQ(read.gameVersion, written.gameVersion);
  EXPECT_EQ(read.savedAt, written.savedAt);
  EXPECT_EQ(read.clock, written.clock);
  EXPECT_EQ(read.clockReadsPerSecond, written.clockReadsPerSecond);
  EXPECT_EQ(read.soundCard, written.soundCard);
  EXPECT_EQ(read.blaster, written.blaster);
  EXPECT_EQ(read.files, written.files);
  EXPECT_EQ(read.state, written.state);
}

TEST(SaveFile, TheHeadIsLinesAPersonCanReadAndTheStateFollowsIt) {
  const std::string text = AsText(SerializeSave(Sample()));
  const std::string head = SampleHead();
  // A shorter text must end the test here, as substr throws when it is asked to start past the
  // end.
  ASSERT_GE(text.size(), head.size());
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(AsBytes(text.substr(head.size())), EveryByte());
  // The digest a caller left in the save is not what is written: the state's own is.
  SavedGame stale = Sample();
  // With a wrong digest in the struct the bytes must still equal those of the untouched sample.
  stale.stateDigest = 1;
  EXPECT_EQ(SerializeSave(stale), SerializeSave(Sample()));
}

TEST(SaveFile, WrittenAndReadBackIsTheSameSave) {
  // Each entry alters a fresh sample in place. The lambdas have different types, so std::function
  // gives the array one element type.
  const std::function<void(SavedGame&)> variants[] = {
      [](SavedGame&) {},
      // Texts no line could hold as they are, and the escape itself.
      [](SavedGame& s) {
        s.savedAt = "5 janv. 2027 \xc3\xa0 04:32";
        // If the percent sign were written as it is, "%41" would be read back as the letter A. The
        // line feed would end the line early, and the bytes 7f and tab are not printable.
        s.blaster = "A220%41 \n\x7f\t";
        // Names with spaces, accents and a percent sign, together with the ends of the number
        // ranges: size 0 with the largest digest, then the largest size with digest 0.
        s.files = {{"carte d'\xc3\xa9t\xc3\xa9 %1.dat", 0, ~0ull}, {"a b", UINT32_MAX, 0}};
      },
      // The first minute of the first day, no card, no data files, a state of one line feed.
      [](SavedGame& s) {
        // On day 1 the head holds the time alone; the reader refuses a line that says "day 1".
        s.clock = {1, 0, 0};
        s.soundCard = false;
        s.blaster.clear();
        s.files.clear();
        // A state that looks like an empty line: the reader has to take it by its byte count and
        // not as text.
        s.state = {'\n'};
      },
      [](SavedGame& s) {
        // The last minute the clock can hold; day 256 is among the refused cases.
        s.clock = {255, 23, 59};
        // The highest speed still accepted; one more is refused below.
        s.clockReadsPerSecond = 1'000'000'000;
        s.soundCard = true;
        // A card without a BLASTER text is a valid save, while the reverse, a BLASTER with no
        // card, is refused.
        s.blaster.clear();
        s.savedAt.clear();
      },
  };
  for (size_t i = 0; i < std::size(variants); ++i) {
    SavedGame save = Sample();
    variants[i](save);
    SavedGame read;
    std::string error;
    ASSERT_TRUE(ParseSave(SerializeSave(save), "slot-1.wbsave", read, error)) << i << ": " << error;
    ExpectSame(read, save);
    EXPECT_EQ(read.stateDigest, MachineStateDigest(save.state)) << i;
    // The head stays plain text, whatever the values hold.
    const std::string text = AsText(SerializeSave(save));
    // The state is the last thing in the file, so cutting its length off the end leaves exactly
    // the head.
    const std::string head = text.substr(0, text.size() - save.state.size());
    for (const char c : head) {
      // A byte above 127 fails this test whether char is signed or not: it is either negative or
      // greater than 126.
      EXPECT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << i << ": byte " << int(c);
    }
  }
}

// A change to the sample's bytes: the first `from` in them becomes `to`.
std::string Changed(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // The text returned is no save at all, so a case that expects some other message fails and shows
  // which piece was missing, where the unchanged sample would have hidden the mistake.
  if (at == std::string::npos) return "(" + from + " is not in the sample)";
  // The text came in by value, so the caller's sample stays whole for the next case.
  return text.replace(at, from.size(), to);
}

TEST(SaveFile, EveryDamagedOrOtherSaveIsRefusedWithItsOwnLine) {
  const std::string whole = AsText(SerializeSave(Sample()));
  const std::string head = SampleHead();
  const std::string state = whole.substr(head.size());
  const std::string digest = DigestText(EveryByte());
  std::string otherDigest = digest;
  // Swaps the last digit for a different one that is still valid hex, 7 to 0 or 0 to 1. The line
  // stays well formed, and the refusal has to come from comparing the digest with the state.
  otherDigest[15] = otherDigest[15] == '0' ? '1' : '0';
  const auto change = [&](const std::string& from, const std::string& to) {
    return Changed(whole, from, to);
  };
  std::string manyFiles = head;
  for (int i = 0; i < 256; ++i) {
    // Each new line goes in just before the state line, so the files stay together in the place
    // where the reader expects them. With the sample's own two they make 258.
    manyFiles = Changed(
        manyFiles, "state: ", "file: 1 0000000000000001 f" + std::to_string(i) + ".dat\nstate: ");
  }
  // The cases also pin which fault is told first. The first 60 bytes stop inside the third line,
  // after "2027-01-05 04", and that is "cut short", not a damaged line. A state of 8388609 bytes
  // is refused by its line although 271 bytes follow, and a state of 0 is named as such before its
  // digest is compared. Control bytes in a foreign version are shown as question marks, which
  // keeps the message on one line.
  const struct {
    const char* what;
    std::string bytes;
    std::string message;  // after "NAME: "
  } cases[] = {
      {"empty", "", "not a save of this game"},
      {"a replay", "WILDBLAZE REPLAY\n\x04", "not a save of this game"},
      {"a text file", "WILDBLAZE SAVES\n", "not a save of this game"},
      {"a format in words", change("SAVE 1", "SAVE one"), "not a save of this game"},
      {"lines ended as on DOS", change("SAVE 1\n", "SAVE 1\r\n"), "not a save of this game"},
      {"a later format", change("SAVE 1", "SAVE 2"),
       "a save of format 2, this game reads format 1"},
      {"a format of the far future", change("SAVE 1", "SAVE 300"),
       "a save of format 300, this game reads format 1"},
      {"another game version", change("wildblaze 2.0", "wildblaze 1.9"),
       std::string("a save of wildblaze 1.9, this is ") + kGameVersion},
      {"another game version, told on one line", change("wildblaze 2.0", "wildblaze%0A%1B[2J3.0"),
       std::string("a save of wildblaze??[2J3.0, this is ") + kGameVersion},
      {"cut in its head", whole.substr(0, 60), "cut short"},
      {"cut after its data files", whole.substr(0, head.find("state: ")), "cut short"},
      {"cut in its state", whole.substr(0, whole.size() - 1), "cut short"},
      {"a state longer than its bytes", change("state: 271", "state: 272"), "cut short"},
      {"a byte after its state", whole + "\n", "damaged: bytes after its state"},
      {"a state shorter than its bytes", change("state: 271", "state: 270"),
       "damaged: bytes after its state"},
      {"a byte of its state changed", head + "X" + state.substr(1),
       "damaged: its state does not match its digest"},
      {"a digest changed", change(digest, otherDigest),
       "damaged: its state does not match its digest"},
      {"no line of its game", change("game: wildblaze 2.0\n", ""), "damaged: the line of its game"},
      {"a key misspelt", change("game:", "gmae:"), "damaged: the line of its game"},
      {"an escape of no hex digits", change("04:32", "04%G2"),
       "damaged: the line of when it was saved"},
      {"an escape of a byte that needs none", change("04:32", "04%3A32"),
       "damaged: the line of when it was saved"},
      {"an escape in small letters", change("I5 D1", "I5%0aD1"),
       "damaged: the line of its BLASTER"},
      {"a tab as it is", change("I5 D1", "I5\tD1"), "damaged: the line of its BLASTER"},
      {"a byte beyond ASCII as it is", change("04:32", "04:32\xc3\xa0"),
       "damaged: the line of when it was saved"},
      {"an escape cut short", change("04:32", "04:3%4"), "damaged: the line of when it was saved"},
      {"a line longer than any", change("04:32", std::string(2000, 'x')),
       "damaged: the line of when it was saved"},
      {"the first day named", change("day 2 13:07", "day 1 13:07"),
       "damaged: the line of its clock"},
      {"day 0", change("day 2 13:07", "day 0 13:07"), "damaged: the line of its clock"},
      {"a day past the clock's", change("day 2 13:07", "day 256 13:07"),
       "damaged: the line of its clock"},
      {"a 25th hour", change("day 2 13:07", "24:00"), "damaged: the line of its clock"},
      {"a 61st minute", change("day 2 13:07", "13:60"), "damaged: the line of its clock"},
      {"a minute of one digit", change("day 2 13:07", "13:7"), "damaged: the line of its clock"},
      {"an hour of three digits", change("day 2 13:07", "013:07"),
       "damaged: the line of its clock"},
      {"a machine of no speed", change("second: 20000", "second: 0"),
       "damaged: the line of its machine's speed"},
      {"a machine beyond any speed", change("second: 20000", "second: 1000000001"),
       "damaged: the line of its machine's speed"},
      {"a speed with a sign", change("second: 20000", "second: +20000"),
       "damaged: the line of its machine's speed"},
      {"a speed with a space after", change("second: 20000", "second: 20000 "),
       "damaged: the line of its machine's speed"},
      {"a card neither there nor not", change("card: yes", "card: maybe"),
       "damaged: the line of its sound card"},
      {"its lines in another order",
       change("sound card: yes\nblaster: A220 I5 D1 T4\n",
              "blaster: A220 I5 D1 T4\nsound card: yes\n"),
       "damaged: the line of its sound card"},
      {"a BLASTER with no card", change("card: yes", "card: no"),
       "damaged: the line of its BLASTER"},
      {"a data file in another folder", change(" fmap.dat", " maps/fmap.dat"),
       "damaged: a line of its data files"},
      {"a data file's folder escaped", change(" fmap.dat", " maps%2Ffmap.dat"),
       "damaged: a line of its data files"},
      {"a data file up the tree", change(" fmap.dat", " %2E%2E"),
       "damaged: a line of its data files"},
      {"a data file of no name", change(" fmap.dat", " "), "damaged: a line of its data files"},
      {"a digest of 15 digits", change("0123456789abcdef", "123456789abcdef"),
       "damaged: a line of its data files"},
      {"a digest in capitals", change("0123456789abcdef", "0123456789ABCDEF"),
       "damaged: a line of its data files"},
      {"a file larger than any", change("file: 37120", "file: 4294967296"),
       "damaged: a line of its data files"},
      {"more data files than a game reads", manyFiles + state, "damaged: a line of its data files"},
      {"a state line misworded", change("bytes, digest", "bytes digest"),
       "damaged: the line of its state"},
      {"a state larger than any save", change("state: 271", "state: 8388609"),
       "damaged: the line of its state"},
      {"no state", Changed(head, "state: 271", "state: 0"), "damaged: it holds no state"},
  };
  for (const auto& c : cases) {
    SavedGame read;
    // Filled beforehand so that the check below proves a refused save clears the struct, and does
    // not merely leave an empty one alone.
    read.savedAt = "left from before";
    std::string error;
    // EXPECT and not ASSERT, so one wrong case does not hide those after it.
    EXPECT_FALSE(ParseSave(AsBytes(c.bytes), "slot-3.wbsave", read, error)) << c.what;
    EXPECT_EQ(error, "slot-3.wbsave: " + c.message) << c.what;
    EXPECT_TRUE(read.state.empty() && read.savedAt.empty()) << c.what << ": nothing half read";
  }
}

TEST(SaveFile, AFileIsWrittenWholeAndReadBack) {
  TempFolder folder;
  const std::string path = SaveSlotPath(folder.Path(), 2);
  std::string error;
  ASSERT_TRUE(WriteSaveFile(path, Sample(), error)) << error;
  SavedGame read;
  ASSERT_TRUE(ReadSaveFile(path, read, error)) << error;
  ExpectSame(read, Sample());
  // Saved again over it: the new game is what the slot holds.
  SavedGame later = Sample();
  // Differs from the sample's day 2 13:07, so the clock alone tells which of the two saves was
  // read.
  later.clock = {1, 0, 47};
  ASSERT_TRUE(WriteSaveFile(path, later, error)) << error;
  ASSERT_TRUE(ReadSaveFile(path, read, error)) << error;
  EXPECT_EQ(read.clock, later.clock);
  // The slot is the one name in the folder, so two writes left no helper file behind.
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"slot-2.wbsave"});
}

// A disk that fills part-way (a file-size limit fails the write as a full disk would, even for
// root): the save that was there stays, and nothing else is left beside it.
TEST(SaveFile, AWriteThatFailsSaysItsCauseAndLeavesTheOldSave) {
  TempFolder folder;
  const std::string path = folder / "slot-1.wbsave";
  std::string error;
  SavedGame old = Sample();
  // Another state than the sample's, so the old file cannot be mistaken for the new one.
  old.state = {'o', 'l', 'd'};
  ASSERT_TRUE(WriteSaveFile(path, old, error)) << error;
  const std::string before = Contents(path);

  // Going over the file-size limit raises this signal, which by default ends the process. Ignored,
  // it lets the write fail with EFBIG instead.
  signal(SIGXFSZ, SIG_IGN);
  rlimit was{};
  getrlimit(RLIMIT_FSIZE, &was);
  rlimit small = was;
  // The sample takes 540 bytes, 269 of head and 271 of state, so the write breaks off inside the
  // head. Lowering the soft limit and leaving the hard one lets the process raise it again.
  small.rlim_cur = 200;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool written = WriteSaveFile(path, Sample(), error);
  // Put back before the first check, so that the limit does not touch anything the test run itself
  // writes to a file.
  setrlimit(RLIMIT_FSIZE, &was);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "cannot write " + path + ": " + SystemCause(EFBIG));
  EXPECT_EQ(Contents(path), before);
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"slot-1.wbsave"});

  // A folder that is not there: its cause, and no file made.
  EXPECT_FALSE(WriteSaveFile(folder / "gone/slot-1.wbsave", Sample(), error));
  // The folder is not created on the way: a missing parent is reported with the system's own
  // cause.
  EXPECT_EQ(error, "cannot write " + (folder / "gone/slot-1.wbsave") + ": " + SystemCause(ENOENT));
}

TEST(SaveFile, WhatCannotBeReadAsASaveIsSaidWithItsPath) {
  TempFolder folder;
  SavedGame read;
  std::string error;
  EXPECT_FALSE(ReadSaveFile(folder.Path(), read, error));
  // A folder gets words of its own here, where the missing file below gets the system's cause.
  EXPECT_EQ(error, "cannot read " + folder.Path() + ": it is a folder, not a file");
  EXPECT_FALSE(ReadSaveFile(folder / "slot-9.wbsave", read, error));
  EXPECT_EQ(error, "cannot read " + (folder / "slot-9.wbsave") + ": " + SystemCause(ENOENT));
  Put(folder / "notes.wbsave", "my notes\n");
  EXPECT_FALSE(ReadSaveFile(folder / "notes.wbsave", read, error));
  // This file can be read but not understood, so the message is the parser's, led by the full path
  // and without "cannot read".
  EXPECT_EQ(error, (folder / "notes.wbsave") + ": not a save of this game");
  // Larger than any save: refused before a byte of it is read (the file is sparse).
  const std::string large = folder / "large.wbsave";
  Put(large, "");
  // truncate stretches the empty file to one byte past the limit without writing any data.
  ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(kMostSaveBytes) + 1), 0);
  EXPECT_FALSE(ReadSaveFile(large, read, error));
  // Looks for the part of the message that names the limit and leaves the rest of the wording
  // free.
  EXPECT_NE(error.find("larger than " + std::to_string(kMostSaveBytes)), std::string::npos)
      << error;
}

// The environment a test changes, put back as it was.
class KeptEnvironment {
 public:
  explicit KeptEnvironment(std::vector<std::string> names) : names_(std::move(names)) {
    for (const std::string& name : names_) {
      const char* value = std::getenv(name.c_str());
      // The value is copied at once, because a later setenv or unsetenv may invalidate the pointer
      // from getenv. A variable that is not set is kept as nullopt, apart from one set to an empty
      // text.
      values_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~KeptEnvironment() {
    // Runs when the object leaves its scope, so the variables come back after a failed check too.
    for (size_t i = 0; i < names_.size(); ++i) Set(names_[i], values_[i]);
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      // The 1 overwrites a value that is already there.
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::string> names_;
  // Runs parallel to names_: the value at an index belongs to the name at the same index.
  std::vector<std::optional<std::string>> values_;
};

TEST(SaveFolder, IsTheDataHomesAsTheReplaysFolderIs) {
  // Must stand before the first Set, as it records the values it finds at this moment.
  const KeptEnvironment kept({"XDG_DATA_HOME", "HOME"});
  // An empty variable counts as one that is not set. XDG_DATA_HOME goes first when it is an
  // absolute path, then .local/share under HOME, and with neither the answer is an empty text.
  const struct {
    std::optional<std::string> dataHome, home;
    std::string folder;
  } cases[] = {
      {"/data/me", "/home/me", "/data/me/wildblaze/saves"},
      {std::nullopt, "/home/me", "/home/me/.local/share/wildblaze/saves"},
      // Not an absolute path: the desktop's rules say to leave it.
      {"data/me", "/home/me", "/home/me/.local/share/wildblaze/saves"},
      {"", "/home/me", "/home/me/.local/share/wildblaze/saves"},
      {"/data/me", std::nullopt, "/data/me/wildblaze/saves"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    // Both variables are set or removed for every case, so nothing carries over from the case
    // before.
    KeptEnvironment::Set("XDG_DATA_HOME", c.dataHome);
    KeptEnvironment::Set("HOME", c.home);
    EXPECT_EQ(SaveFolder(), c.folder)
        << c.dataHome.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

}  // namespace
