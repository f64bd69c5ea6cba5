// The one writer and the readers' checks: whole files or none, new names never shared, nothing
// removed that was not ours, and inputs that are not files refused without waiting.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "session/output_file.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using testing_support::Contents;
using testing_support::Names;
using testing_support::Put;
using testing_support::TempFolder;

namespace {

TEST(OutputFiles, AFailedWriteLeavesWhatWasThereAndSaysWhy) {
  TempFolder folder;
  const std::string path = folder / "picture.png";
  Put(path, "the user's own picture");
  // A file-size limit fails the write part-way, as a full disk would, even for root.
  signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // The soft limit alone is lowered, because a process without privileges could not raise a
  // lowered hard limit again. With SIGXFSZ ignored, the 100000-byte write gets past 4096 bytes
  // with EFBIG as an error instead of the signal ending the test.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  const bool written = WriteWholeFile(path, std::string(100000, 'x'), error);
  // The limit holds for the whole process, so it is lifted before the checks, whose own output may
  // be going to a file.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(SystemCause(EFBIG)), std::string::npos) << error;
  EXPECT_EQ(Contents(path), "the user's own picture");
  // Comparing the whole set of names also shows that the failed write left no partial or temporary
  // file beside the picture.
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"picture.png"});
}

TEST(OutputFiles, ADeviceIsWrittenIntoAndNeverReplaced) {
  // Linux's /dev/full answers writes with ENOSPC, which gives a failing device without filling a
  // disk.
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::string error;
  EXPECT_FALSE(WriteWholeFile("/dev/full", "a picture", error));
  EXPECT_EQ(error, "cannot write /dev/full: " + SystemCause(ENOSPC));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(WriteWholeFile("/dev/null", "a picture", error)) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(OutputFiles, AFileTakesItsNameOnlyWhenPublishedAndAbandonedLeavesNoTrace) {
  TempFolder folder;
  const std::string path = folder / "game.wbreplay";
  Put(path, "old");
  std::string error;
  {
    OutputFile file;
    ASSERT_TRUE(file.Create(path, error)) << error;
    ASSERT_TRUE(file.Write("header", error));
    // Written bytes must not show under the final name before Publish, so a reader still finds the
    // old file whole.
    EXPECT_EQ(Contents(path), "old");
  }  // dropped unpublished
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(Names(folder.Path()).size(), 1u);

  OutputFile file;
  ASSERT_TRUE(file.Create(path, error)) << error;
  ASSERT_TRUE(file.Write("header", error));
  ASSERT_TRUE(file.Publish(error)) << error;
  // Read back while the file is still open: Publish must have handed the header to the system, not
  // left it in a buffer.
  EXPECT_EQ(Contents(path), "header");
  // A published file grows in place.
  ASSERT_TRUE(file.Write(" inputs", error));
  ASSERT_TRUE(file.Close(error)) << error;
  EXPECT_EQ(Contents(path), "header inputs");
  EXPECT_EQ(Names(folder.Path()).size(), 1u);
}

TEST(OutputFiles, NewNamesAreNeverSharedEvenAtTheSameMoment) {
  TempFolder folder;
  constexpr int kWriters = 12;
  // Sized before the threads start, so each writes its own element and nothing reallocates under
  // them; i is captured by value because the loop goes on changing it.
  std::vector<std::string> paths(kWriters);
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      std::string error;
      EXPECT_TRUE(WriteNewFile(folder.Path(), "2027-01-04_20-00-00", ".html",
                               "report " + std::to_string(i), paths[i], error))
          << error;
    });
  }
  for (std::thread& writer : writers) writer.join();
  // The first writer gets the bare name and the other eleven get -2 to -12, with no number
  // skipped.
  std::set<std::string> expected = {"2027-01-04_20-00-00.html"};
  for (int n = 2; n <= kWriters; ++n)
    expected.insert("2027-01-04_20-00-00-" + std::to_string(n) + ".html");
  EXPECT_EQ(Names(folder.Path()), expected);
  // Which writer gets which number depends on scheduling, so each report is looked up by the path
  // its writer was given.
  for (int i = 0; i < kWriters; ++i) EXPECT_EQ(Contents(paths[i]), "report " + std::to_string(i));
}

TEST(InputFiles, WhatIsNotARegularFileOrTooLargeIsRefusedWithoutReading) {
  TempFolder folder;
  const std::string pipe = folder / "pipe";
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here: a
  // reader that waited would hang the test.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Put(folder / "ten", "0123456789");
  struct Case {
    std::string path;
    size_t most;
    InputFault fault;
    std::string words;
  };
  const Case cases[] = {
      {pipe, 100, InputFault::NotRegular, "it is a pipe, not a file"},
      {folder.Path(), 100, InputFault::NotRegular, "it is a folder, not a file"},
      {"/dev/zero", 100, InputFault::NotRegular, "it is a device, not a file"},
      {folder / "ten", 9, InputFault::TooLarge, "larger than 9 bytes"},
      {folder / "none", 100, InputFault::Missing, SystemCause(ENOENT)},
  };
  for (const Case& c : cases) {
    // Filled beforehand to prove that a refused read empties the caller's buffer.
    std::string bytes = "left over", error;
    InputFault fault = InputFault::None;
    EXPECT_FALSE(ReadInputFile(c.path, c.most, bytes, error, &fault)) << c.path;
    EXPECT_EQ(fault, c.fault) << c.path;
    EXPECT_TRUE(bytes.empty()) << c.path;
    EXPECT_EQ(error.find("cannot read " + c.path + ": "), 0u) << error;
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
    // A reader that streams has no size to check, but the same refusals.
    std::string streamed;
    if (c.fault != InputFault::TooLarge) {
      EXPECT_EQ(OpenInputFile(c.path, streamed), nullptr) << c.path;
    }
  }
  // The limit is inclusive: the ten-byte file refused above at 9 is read at 10.
  std::vector<uint8_t> exact;
  std::string error;
  EXPECT_TRUE(ReadInputFile(folder / "ten", 10, exact, error)) << error;
  EXPECT_EQ(exact.size(), 10u);
}

TEST(KeptFiles, TheOldestGoFirstByTheirTimeNotTheirNames) {
  TempFolder folder;
  // Name order and age order disagree: "-2" sorts before "." but was written later.
  const std::vector<std::string> byAge = {"b.wbreplay", "a-00.wbreplay", "a-00-2.wbreplay",
                                          "0.wbreplay"};
  const auto start = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (size_t i = 0; i < byAge.size(); ++i) {
    Put(folder / byAge[i], "x");
    Put(folder / byAge[i] + ".wind", "x");
    // Ages are set by hand, a minute apart, since files made in quick succession could share a
    // time. The .wind companions keep their fresh times, so they must go with their replay and not
    // by their own age.
    fs::last_write_time(folder / byAge[i], start + std::chrono::minutes(i));
  }
  Put(folder / "notes.txt", "not ours");
  // By time the two kept are a-00-2 and 0, the last in byAge; keeping the last two by name would
  // leave a-00 and b instead.
  KeepNewest(folder.Path(), ".wbreplay", 2, {".wind"});
  EXPECT_EQ(Names(folder.Path()),
            (std::set<std::string>{"a-00-2.wbreplay", "a-00-2.wbreplay.wind", "0.wbreplay",
                                   "0.wbreplay.wind", "notes.txt"}));
}

TEST(KeptFiles, TemporaryFilesOfADeadWriterGoAndThoseOfALiveOneStay) {
  TempFolder folder;
  // As a game killed before its replay took its name leaves it.
  Put(folder / ".2027-01-04_20-00-00.wbreplay.Ab12Cd", "header");
  Put(folder / ".profile.Ab12Cd", "not one of ours");
  OutputFile live;
  std::string error;
  ASSERT_TRUE(live.Create(folder / "now.wbreplay", error)) << error;
  ASSERT_TRUE(live.Write("header", error));
  // Twenty is far above the number of files here, so the dead writer's file cannot have gone for
  // being over the count.
  KeepNewest(folder.Path(), ".wbreplay", 20);
  const std::set<std::string> names = Names(folder.Path());
  EXPECT_EQ(names.count(".2027-01-04_20-00-00.wbreplay.Ab12Cd"), 0u);
  EXPECT_EQ(names.count(".profile.Ab12Cd"), 1u);
  EXPECT_EQ(names.size(), 2u);  // the live writer's own temporary file is still there
  // Publish was not called, yet Close must give the file its name, unlike an OutputFile that is
  // merely destroyed.
  ASSERT_TRUE(live.Close(error)) << error;
  EXPECT_EQ(Contents(folder / "now.wbreplay"), "header");
}

}  // namespace
