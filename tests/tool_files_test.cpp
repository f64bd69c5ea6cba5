// The tools' files: inputs that are no files refused at once in one line, outputs that cannot be
// written said with their cause and an exit code, and what was at an output's name left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Contents;
using testing_support::Names;
using testing_support::TempFolder;

const std::string kData = std::string(WILDBLAZE_SOURCE_DIR) + "/data";

struct Ran {
  int exitCode = -1;  // 128 + the signal when one ended it
  std::string said;   // everything on standard error
};

// The command through sh, its standard output dropped; limits, when given, go before it (as
// "ulimit -f 8"), with the signal of a file-size limit ignored as a full disk would be.
Ran RunTool(const TempFolder& folder, const std::string& command, const std::string& limits = "") {
  const std::string errors = folder / "stderr.txt";
  const std::string line = "trap '' XFSZ; " + (limits.empty() ? "" : limits + "; ") + "exec " +
                           command + " >/dev/null 2>" + errors;
  const int status = std::system(("sh -c \"" + line + "\"").c_str());
  Ran ran;
  ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(errors, std::ios::binary);
  ran.said.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(errors);
  return ran;
}

bool OneLine(const std::string& said) {
  return !said.empty() && said.back() == '\n' && said.find('\n') == said.size() - 1;
}

TEST(ToolFilesTest, InputsThatAreNoFilesAreRefusedAtOnceInOneLine) {
  TempFolder folder;
  // Each kind under every name a tool could be given: the extension decides how map_tool reads.
  struct Kind {
    const char* what;
    void (*make)(const std::string& path);
  } kinds[] = {
      {"a pipe nobody writes into",
       [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }},
      {"/dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"a sparse file of 2 GiB",
       [](const std::string& p) {
         std::ofstream{p};
         ASSERT_EQ(truncate(p.c_str(), off_t{2} << 30), 0);
       }},
  };
  const std::string out = folder / "out";
  fs::create_directory(out);
  fs::create_directory(folder / "check");
  struct Use {
    std::string command;  // @IN@ stands for the input
    const char* name;     // the input's name
    int exitCode;
  } uses[] = {
      {std::string(MAP_TOOL) + " build @IN@ " + out + "/map.dat", "in.txt", 1},
      {std::string(MAP_TOOL) + " decompile @IN@ " + out + "/map.txt", "in.dat", 1},
      {std::string(MAP_TOOL) + " render @IN@ " + out + "/map.png", "in.dat", 1},
      {std::string(MAP_TOOL) + " render @IN@ " + out + "/map.png", "in.txt", 1},
      {std::string(MAP_TOOL) + " validate @IN@", "in.dat", 1},
      {std::string(MAKE_TITLE) + " @IN@ " + out + "/title.pcx", "scene.txt", 1},
      {std::string(MAKE_SOUNDS) + " @IN@ " + out, "sounds.txt", 2},
      // A sound file to check against its recipe, among the others.
      {std::string(MAKE_SOUNDS) + " --check " + kData + "/sounds.txt " + folder / "check",
       "check/duke3.wav", 1},
      {std::string(MAKE_ICONS) + " @IN@ " + out, "title.pcx", 1},
      // An icon to check against the title, the others missing beside it.
      {std::string(MAKE_ICONS) + " --check " + kData + "/wb2ksw.pcx " + folder / "check",
       "check/wildblaze-16.png", 1},
  };
  for (const Kind& kind : kinds) {
    for (const Use& use : uses) {
      const std::string input = folder / use.name;
      fs::remove_all(input);
      kind.make(input);
      std::string command = use.command;
      if (command.find("@IN@") != std::string::npos)
        command.replace(command.find("@IN@"), 4, input);
      const Ran ran = RunTool(folder, command);
      EXPECT_EQ(ran.exitCode, use.exitCode) << kind.what << ": " << command << "\n" << ran.said;
      // A check says which files are not as they should be, one line each.
      if (std::string(use.name).rfind("check/", 0) == 0) {
        EXPECT_NE(ran.said.find(input + " is not what"), std::string::npos)
            << kind.what << ": " << ran.said;
      } else {
        EXPECT_TRUE(OneLine(ran.said)) << kind.what << ": " << command << "\n" << ran.said;
        EXPECT_NE(ran.said.find(input), std::string::npos) << kind.what << ": " << ran.said;
      }
      EXPECT_TRUE(fs::is_empty(out)) << kind.what << ": " << command << " wrote something";
      fs::remove_all(input);
    }
  }
}

TEST(ToolFilesTest, AnOutputThatCannotBeWrittenIsSaidWithItsCauseAndLeavesADeviceADevice) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempFolder folder;
  struct Case {
    std::string command;
    int exitCode;
  } cases[] = {
      {std::string(MAP_TOOL) + " build " + kData + "/fmap.txt /dev/full", 2},
      {std::string(MAP_TOOL) + " decompile " + kData + "/fmap.dat /dev/full", 2},
      {std::string(MAP_TOOL) + " render " + kData + "/fmap.dat /dev/full", 2},
      {std::string(MAP_TOOL) + " render " + kData + "/fmap.txt /dev/full --4:3", 2},
      {std::string(MAKE_TITLE) + " " + kData + "/wb2ksw_scene.txt /dev/full", 1},
      {std::string(MAKE_MANPAGE) + " /dev/full 1.0 2027-01-04 /usr/share/wildblaze", 1},
  };
  for (const Case& c : cases) {
    const Ran ran = RunTool(folder, c.command);
    EXPECT_EQ(ran.exitCode, c.exitCode) << c.command << "\n" << ran.said;
    EXPECT_TRUE(OneLine(ran.said)) << c.command << "\n" << ran.said;
    EXPECT_NE(ran.said.find("cannot write /dev/full: No space left on device"), std::string::npos)
        << c.command << "\n"
        << ran.said;
    ASSERT_TRUE(fs::is_character_file("/dev/full")) << c.command << " replaced the device";
  }
  // A folder where a file should go: the icons are said with the reason.
  std::ofstream(folder / "not-a-folder") << "a file";
  const Ran icons = RunTool(
      folder, std::string(MAKE_ICONS) + " " + kData + "/wb2ksw.pcx " + folder / "not-a-folder");
  EXPECT_EQ(icons.exitCode, 1) << icons.said;
  EXPECT_TRUE(OneLine(icons.said)) << icons.said;
  EXPECT_NE(icons.said.find("Not a directory"), std::string::npos) << icons.said;
}

TEST(ToolFilesTest, AWriteThatFailsPartWayLeavesTheFileThatWasThere) {
  TempFolder folder;
  // A file-size limit of 4 KiB fails every write part-way, as a full disk would, even for root:
  // each output here is larger.
  const std::string limit = "ulimit -f 8";
  struct Case {
    std::string command;
    std::string output;
    int exitCode;
  } cases[] = {
      {std::string(MAP_TOOL) + " render " + kData + "/fmap.dat OUT", "map.png", 2},
      {std::string(MAP_TOOL) + " build " + kData + "/fmap.txt OUT", "fmap.dat", 2},
      {std::string(MAP_TOOL) + " decompile " + kData + "/fmap.dat OUT", "fmap.txt", 2},
      {std::string(MAKE_TITLE) + " " + kData + "/wb2ksw_scene.txt OUT", "title.pcx", 1},
      {std::string(MAKE_ICONS) + " " + kData + "/wb2ksw.pcx " + folder.Path(), "wildblaze-256.png",
       1},
      {std::string(MAKE_SOUNDS) + " " + kData + "/sounds.txt " + folder.Path(), "duke3.wav", 1},
  };
  for (const Case& c : cases) {
    const std::string output = folder / c.output;
    std::ofstream(output) << "the user's own file";
    std::string command = c.command;
    if (command.find("OUT") != std::string::npos) command.replace(command.find("OUT"), 3, output);
    const Ran ran = RunTool(folder, command, limit);
    EXPECT_EQ(ran.exitCode, c.exitCode) << command << "\n" << ran.said;
    EXPECT_TRUE(OneLine(ran.said)) << command << "\n" << ran.said;
    EXPECT_NE(ran.said.find("File too large"), std::string::npos) << command << "\n" << ran.said;
    EXPECT_TRUE(Contents(output) == "the user's own file") << command << " replaced it";
    for (const std::string& name : Names(folder.Path())) {
      EXPECT_NE(name[0], '.') << command << " left " << name;
    }
  }
}

}  // namespace
