// Where the game's own files are read from: a data folder, and files put in place of one.
//
// The game opens its files by their plain names ("fmap.dat", "wb2ksw.pcx", the sounds), as it
// did from the folder it was started in. The machine's disk is the data folder instead, and a
// name may be given another file in its place; paths the player types stay the player's own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The folder the game's files are read from; "" is the current folder.
void SetDataFolder(const std::string& folder);
const std::string& DataFolder();

// The game's file name reads path instead (path as given: relative to the current folder).
// An empty path takes the name back to the data folder.
void SetDataFileInPlace(const std::string& name, const std::string& path);
// The names that read another file, in byte order.
std::vector<std::string> NamesInPlace();

// The path the game's name opens: a plain name goes to the file put in its place or into the
// data folder; a name with a folder in it is a path already and stays as it is.
std::string DataFilePath(std::string_view name);

// Back to the current folder with nothing in place of anything (tests, between cases).
void ResetDataFiles();
