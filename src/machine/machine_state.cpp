// Saving and restoring the whole machine and program, and the program's moments at rest.
#include "machine/machine_state.h"

#include <cstring>
#include <limits>
#include <string>

#include "machine/digest.h"
#include "machine/machine_state_parts.h"

// Turns the machine's drivers and the program's added parts into one block of bytes, and puts such
// a block back. The block holds a magic text, a format number, the drivers' values, a count of
// parts, each part's name and data, and last a digest of all before it. Values carry no type
// marks, so saving and restoring must handle the same fields in the same order and widths. A
// restore walks the bytes twice, first checking and then applying. The hooks for the program at
// rest are kept here too, as plain pointers that may be null.
void StateWriter::U8(uint8_t value) {
  bytes_.push_back(value);
}

void StateWriter::U16(uint16_t value) {
  U8(static_cast<uint8_t>(value));
  U8(static_cast<uint8_t>(value >> 8));
}

void StateWriter::U32(uint32_t value) {
  U16(static_cast<uint16_t>(value));
  U16(static_cast<uint16_t>(value >> 16));
}

void StateWriter::U64(uint64_t value) {
  U32(static_cast<uint32_t>(value));
  U32(static_cast<uint32_t>(value >> 32));
}

// Stores the bit pattern, so negative zero and the last binary digit come back exactly.
void StateWriter::F64(double value) {
  static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  U64(bits);
}

void StateWriter::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void StateWriter::Text(const std::string& text) {
  U32(static_cast<uint32_t>(text.size()));
  Bytes(text.data(), text.size());
}

// Runs are written as PackBits are: a count byte below 128 is that many bytes and one more, to
// be taken as they are; one of 128 or more is the next byte, count - 125 times (3 to 130).
constexpr size_t kLongestLiteral = 128;
// A pair stays in a literal: as a run it would also take two bytes, and splitting the literal
// could cost another count byte.
constexpr size_t kShortestRun = 3;
constexpr size_t kLongestRun = 130;

// Example: 5 5 5 5 7 8 becomes 129 5 (4 + 125, the value), then 1 7 8 (2 - 1, the two bytes). Size
// 0 writes nothing.
void StateWriter::Runs(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    const uint8_t value = data[at];
    size_t end = at + 1;
    while (end < size && end - at < kLongestRun && data[end] == value) ++end;
    if (end - at >= kShortestRun) {
      U8(static_cast<uint8_t>(end - at + 125));
      U8(value);
      at = end;
      continue;
    }
    const size_t start = at;
    // Always takes at least one byte, since no run of three starts here; the count below therefore
    // cannot wrap under 0.
    while (at < size && at - start < kLongestLiteral) {
      if (at + 2 < size && data[at] == data[at + 1] && data[at] == data[at + 2]) break;
      ++at;
    }
    U8(static_cast<uint8_t>(at - start - 1));
    Bytes(data + start, at - start);
  }
}

// The wider reads are built on this one. One that runs out midway still returns the low bytes it
// got, so a value means nothing until Ok() is checked.
uint8_t StateReader::U8() {
  if (!Ok()) return 0;
  if (at_ >= size_) {
    Fail("the state ends too soon");
    return 0;
  }
  return data_[at_++];
}

uint16_t StateReader::U16() {
  // Read in its own statement because the operands of | have no fixed order; in a single
  // expression the halves could swap.
  const uint16_t low = U8();
  return static_cast<uint16_t>(low | U8() << 8);
}

uint32_t StateReader::U32() {
  const uint32_t low = U16();
  return low | uint32_t{U16()} << 16;
}

uint64_t StateReader::U64() {
  const uint64_t low = U32();
  return low | uint64_t{U32()} << 32;
}

bool StateReader::Bool() {
  const uint8_t value = U8();
  Check(value <= 1, "a yes-or-no value is neither");
  return value == 1;
}

double StateReader::F64() {
  const uint64_t bits = U64();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool StateReader::Bytes(void* data, size_t size) {
  if (!Ok()) return false;
  // Nothing to read is never a copy (an empty buffer may have no memory at all).
  if (size == 0) return true;
  // Compares with what is left rather than adding size to at_, a sum that could overflow.
  if (Left() < size) {
    Fail("the state ends too soon");
    return false;
  }
  std::memcpy(data, data_ + at_, size);
  at_ += size;
  return true;
}

// On failure data may already hold the first runs, so the caller must not rely on it being
// untouched.
bool StateReader::Runs(uint8_t* data, size_t size) {
  size_t filled = 0;
  while (Ok() && filled < size) {
    const uint8_t count = U8();
    // A failed U8 gives 0, which looks like a one-byte literal; Check then returns false because
    // the reader has failed, and the loop stops.
    if (count < kLongestLiteral) {
      const size_t length = size_t{count} + 1;
      if (!Check(length <= size - filled, "a run goes past what it fills")) break;
      Bytes(data + filled, length);
      filled += length;
    } else {
      const size_t length = size_t{count} - 125;
      if (!Check(length <= size - filled, "a run goes past what it fills")) break;
      const uint8_t value = U8();
      std::memset(data + filled, value, length);
      filled += length;
    }
  }
  return Ok();
}

// The pointer leads into the state's own bytes and is good only while they live.
const uint8_t* StateReader::Take(size_t size) {
  if (!Ok()) return nullptr;
  if (Left() < size) {
    Fail("the state ends too soon");
    return nullptr;
  }
  const uint8_t* taken = data_ + at_;
  at_ += size;
  return taken;
}

std::string StateReader::Text(size_t most) {
  const uint32_t size = U32();
  // Checked before the string is made, so a damaged length cannot ask for gigabytes.
  if (!Check(size <= most && size <= Left(), "a text is longer than any state holds")) return "";
  std::string text(size, '\0');
  Bytes(text.data(), size);
  return text;
}

// Returns Ok(), not inRange: a good value read after an earlier failure still gives false.
bool StateReader::Check(bool inRange, const char* why) {
  if (!inRange) Fail(why);
  return Ok();
}

// The reason must not be empty, because Ok() tells failure only by error_ holding text.
void StateReader::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
}

namespace {

RestHooks restHooks;
bool (*inPlayCheck)() = nullptr;

}  // namespace

void ProgramAtRest() {
  if (restHooks.atRest != nullptr) restHooks.atRest();
}

bool ProgramGoesOn() {
  return restHooks.goesOn != nullptr && restHooks.goesOn();
}

bool ProgramInPlay() {
  return inPlayCheck != nullptr && inPlayCheck();
}

bool ProgramStartsFromState() {
  return restHooks.startsFromState;
}

// Replaces all the hooks at once; a field left at its default clears the earlier one.
void SetRestHooks(const RestHooks& hooks) {
  restHooks = hooks;
}

void SetInPlayCheck(bool (*inPlay)()) {
  inPlayCheck = inPlay;
}

namespace {

// What every state begins with, and its format: a state of another format is refused whole.
constexpr char kStateMagic[] = "WILDBLAZE STATE";
constexpr uint16_t kStateFormat = 1;
constexpr size_t kDigestBytes = 8;
// A part's name is a word or two.
constexpr size_t kLongestPartName = 64;

// Made at the first call, so parts can be added even while other files' globals are being
// initialised.
std::vector<StatePart>& Parts() {
  static std::vector<StatePart> parts;
  return parts;
}

void SaveDrivers(StateWriter& out) {
  SaveMachineTimeState(out);
  SaveBiosClockState(out);
  SaveVideoState(out);
  SaveGraphicsState(out);
  SaveMouseState(out);
  SaveKeyboardState(out);
  SaveDisplayMemoryState(out);
  SaveLastPictureState(out);
}

// Same order as SaveDrivers. The machine's time comes first also because the BIOS clock's restore
// needs the value it returns.
void RestoreDrivers(StateReader& in, bool apply) {
  const uint64_t machineMicros = RestoreMachineTimeState(in, apply);
  RestoreBiosClockState(in, apply, machineMicros);
  RestoreVideoState(in, apply);
  RestoreGraphicsState(in, apply);
  RestoreMouseState(in, apply);
  RestoreKeyboardState(in, apply);
  RestoreDisplayMemoryState(in, apply);
  RestoreLastPictureState(in, apply);
}

// Low byte first, as U64 writes it: bytes 1, 2 and six zeros give 513.
uint64_t StoredDigest(const uint8_t* end) {
  uint64_t digest = 0;
  for (size_t i = 0; i < kDigestBytes; ++i) digest |= uint64_t{end[i]} << (8 * i);
  return digest;
}

}  // namespace

// A second part of the same name is ignored and the first stays. Only the name's pointer is kept,
// so its text must outlive the list.
void AddStatePart(const StatePart& part) {
  for (const StatePart& added : Parts()) {
    if (std::strcmp(added.name, part.name) == 0) return;
  }
  Parts().push_back(part);
}

std::vector<uint8_t> SaveMachineState() {
  // States follow one another at checkpoints, each about as large as the last.
  static size_t lastSize = 0;
  StateWriter out;
  // An eighth to spare lets a slightly larger state fit without regrowing: after 800,000 bytes,
  // 900,000 are reserved.
  out.Reserve(lastSize + lastSize / 8);
  out.Bytes(kStateMagic, sizeof kStateMagic - 1);
  out.U16(kStateFormat);
  SaveDrivers(out);
  out.U32(static_cast<uint32_t>(Parts().size()));
  for (const StatePart& part : Parts()) {
    out.Text(part.name);
    part.save(out);
  }
  // Must be the last write, since it covers everything before it and the restore looks for it in
  // the final eight bytes.
  out.U64(Fnv1a(out.Written().data(), out.Written().size()));
  lastSize = out.Written().size();
  return out.Take();
}

// Computed afresh over all but the last eight bytes; anything shorter than eight is hashed whole.
uint64_t MachineStateDigest(const std::vector<uint8_t>& state) {
  const size_t kept = state.size() >= kDigestBytes ? state.size() - kDigestBytes : state.size();
  return Fnv1a(state.data(), kept);
}

bool RestoreMachineState(const std::vector<uint8_t>& state, std::string& why) {
  // 15 letters of magic without the closing zero, and 2 bytes of format: 17, so anything under 25
  // bytes with the digest is refused.
  constexpr size_t kHeader = sizeof kStateMagic - 1 + 2;
  if (state.size() < kHeader + kDigestBytes) {
    why = "the state ends too soon";
    return false;
  }
  if (std::memcmp(state.data(), kStateMagic, sizeof kStateMagic - 1) != 0) {
    why = "not a state of this game";
    return false;
  }
  const uint16_t format = static_cast<uint16_t>(state[kHeader - 2] | state[kHeader - 1] << 8);
  // Tested before the digest, so another format is reported as that and not as damage.
  if (format != kStateFormat) {
    why = "a state of format " + std::to_string(format) + ", not " + std::to_string(kStateFormat);
    return false;
  }
  const size_t body = state.size() - kDigestBytes;
  if (MachineStateDigest(state) != StoredDigest(state.data() + body)) {
    why = "the state is damaged (its digest does not match)";
    return false;
  }
  // First only read and check everything, then put it in place: a state refused anywhere
  // changes nothing.
  for (const bool apply : {false, true}) {
    // A new reader for each pass, from after the header up to the digest, so that nothing left
    // means the parts ended exactly there.
    StateReader in(state.data() + kHeader, body - kHeader);
    RestoreDrivers(in, apply);
    // Each part by its name, whatever order another program added them in; every part this
    // program has, once.
    const uint32_t parts = in.U32();
    in.Check(parts == Parts().size(), "a state of other parts");
    std::vector<bool> seen(Parts().size(), false);
    for (uint32_t i = 0; i < parts && in.Ok(); ++i) {
      const std::string name = in.Text(kLongestPartName);
      size_t found = 0;
      while (found < Parts().size() && name != Parts()[found].name) ++found;
      // With the counts equal, refusing unknown and repeated names proves each part is present
      // once: for parts A and B, a state holding A, A stops at the second A.
      if (!in.Check(found < Parts().size() && !seen[found], "a state of other parts")) break;
      seen[found] = true;
      // A part must refuse bad values while apply is false; in the second pass the drivers are
      // already in place.
      Parts()[found].restore(in, apply);
    }
    in.Check(in.Left() == 0, "the state goes on past its parts");
    if (!in.Ok()) {
      // Only the first, checking, run can fail: the second reads what it has checked.
      why = in.Error();
      return false;
    }
  }
  return true;
}
