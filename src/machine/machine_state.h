// The whole emulated machine and the program on it at one moment, as bytes that put it back.
//
// A state is taken and put back only while the program is at rest: between two passes of its
// main loop, where no wait of the game is half done and everything it holds is in variables.
// The machine saves its own drivers (video memory and registers, the drawing state, the mouse,
// the keyboard buffer, the tick count, the machine's time, the DOS time held); the program adds
// the parts the machine cannot see into (the game's record, its random generator, its rules'
// own variables, the report being kept, the session's input point). Each value is written in a
// width and byte order of its own, so a state saved on the page restores natively and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes values one after another, each low byte first.
class StateWriter {
 public:
  void U8(uint8_t value);
  void U16(uint16_t value);
  void U32(uint32_t value);
  void U64(uint64_t value);
  void I16(int16_t value) { U16(static_cast<uint16_t>(value)); }
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void Bool(bool value) { U8(value ? 1 : 0); }
  void F64(double value);
  void Bytes(const void* data, size_t size);
  // A length, then the bytes.
  void Text(const std::string& text);
  // The bytes with every run of three or more alike written once: display memory, which is
  // mostly ground of one colour, in a fraction of its size. The reader knows the size.
  void Runs(const uint8_t* data, size_t size);
  void Reserve(size_t size) { bytes_.reserve(size); }

  const std::vector<uint8_t>& Written() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads them back. A read past the end, or a value its reader refuses (Fail), leaves the reader
// failed with the first reason, and every later read gives 0: a part reads on and its caller
// looks at Ok() once.
class StateReader {
 public:
  StateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // Only 0 or 1.
  bool Bool();
  double F64();
  // size bytes into data; false (and failed) when fewer are left.
  bool Bytes(void* data, size_t size);
  // The next size bytes where they lie, read past; null (and failed) when fewer are left.
  const uint8_t* Take(size_t size);
  // Exactly size bytes written by StateWriter::Runs, into data; false (and failed) when they
  // are not there or come to another size.
  bool Runs(uint8_t* data, size_t size);
  // At most most bytes.
  std::string Text(size_t most);
  // A value read from the state is in range, or the state is refused with why.
  bool Check(bool inRange, const char* why);
  void Fail(const std::string& why);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  size_t Left() const { return size_ - at_; }
  // Where the next read starts: Left() bytes from here are the rest of the state.
  const uint8_t* Here() const { return data_ + at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  std::string error_;
};

// A part of the state the machine cannot see, given by the program. save writes it; restore
// reads what save wrote and puts it in place. Every restore is run twice: first with apply
// false, only reading and checking (a state that is refused changes nothing), then with apply
// true.
struct StatePart {
  const char* name = "";
  void (*save)(StateWriter& out) = nullptr;
  void (*restore)(StateReader& in, bool apply) = nullptr;
};
// Parts are saved and restored in the order they were added; a name is added once.
void AddStatePart(const StatePart& part);

// The state now: the machine's drivers and every part, with the format and a digest of it all.
std::vector<uint8_t> SaveMachineState();
// Puts a state saved by SaveMachineState in place: true; or false with a one-line reason, and
// nothing changed (another format, a damaged state, a value no game can have).
bool RestoreMachineState(const std::vector<uint8_t>& state, std::string& why);
// The digest a state keeps of itself: what a replay that starts from it names it by.
uint64_t MachineStateDigest(const std::vector<uint8_t>& state);

// --- The program at rest ---

// The program is between two passes of its main loop. The session may save the state here, or
// put another in place (then the next pass runs from it).
void ProgramAtRest();
// The game's main loop has ended (the player left, or the map went missing): true when the
// session has put a state in place for it to go on from (a continued game goes back to where
// it was left), false when the program ends.
bool ProgramGoesOn();
// A game is in play: after GO, no question asked (EXIT?, NEW?), no button held down. The state
// a continued game is handed over at is the last such.
bool ProgramInPlay();
// The program's start is the state the session puts in place at the first rest, not the title
// (a saved game loaded, a replay that starts from a state).
bool ProgramStartsFromState();

// Set by the session; each may be null.
struct RestHooks {
  void (*atRest)() = nullptr;
  bool (*goesOn)() = nullptr;
  bool startsFromState = false;
};
void SetRestHooks(const RestHooks& hooks);
// Set by the program.
void SetInPlayCheck(bool (*inPlay)());
