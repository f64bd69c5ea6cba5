// The data folder and the files put in place of the game's own.
#include "machine/data_files.h"

#include <map>

namespace {

std::string folder;
// The transparent comparator lets DataFilePath search with a string_view without building a
// string; names match case-sensitively.
std::map<std::string, std::string, std::less<>> inPlace;

}  // namespace

void SetDataFolder(const std::string& dataFolder) {
  folder = dataFolder;
}

const std::string& DataFolder() {
  return folder;
}

void SetDataFileInPlace(const std::string& name, const std::string& path) {
  // Erasing keeps empty paths out of the map, so an entry DataFilePath finds always holds a
  // non-empty path.
  if (path.empty()) {
    inPlace.erase(name);
  } else {
    inPlace[name] = path;
  }
}

std::vector<std::string> NamesInPlace() {
  std::vector<std::string> names;
  for (const auto& [name, path] : inPlace) names.push_back(name);
  return names;
}

std::string DataFilePath(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  if (const auto found = inPlace.find(name); found != inPlace.end()) return found->second;
  if (folder.empty()) return std::string(name);
  // Both "data" and "data/" give "data/fmap.dat"; back() relies on the empty check above.
  return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

void ResetDataFiles() {
  folder.clear();
  inPlace.clear();
}
