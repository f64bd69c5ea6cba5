// The port's layer over the picture: its messages, its panel, and drawing them.
#include "presentation/overlay.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "machine/font8x8.h"

namespace {

constexpr int kMostMessages = 3;
// The box behind the letters lets a little of the picture through, so the player still sees
// where the fire is; the letters themselves never do.
constexpr uint32_t kBoxAlpha = 0xD9;
constexpr int kGlyph = 8;
// Around a line of letters: a little room above and below, in multiples.
constexpr int kLineRows = kGlyph + 4;
constexpr int kAboveLetters = (kLineRows - kGlyph) / 2;
constexpr int kMessageRows = kGlyph + 4;
// Kept clear between the layer and the picture's edge, in output pixels.
constexpr int kEdge = 4;
// A greyed line's letters let most of the box behind them through: readable, but plainly not
// a choice.
constexpr uint32_t kGreyAlpha = 0x70;
// The timeline's track is faint where the replay has yet to go, and its checkpoint marks
// stand half-strong across it, so the minute now is the one mark at full strength.
constexpr uint32_t kTrackAlpha = 0x60;
constexpr uint32_t kMarkAlpha = 0xA0;
// A bar too narrow for this many letters of track between its two texts takes smaller ones.
constexpr int kLeastTrackChars = 8;

// A message's opacity in kFadeSteps, at now: all of it until its time is up, then a step less
// each eighth of its fade, and none once gone.
int Level(uint64_t since, uint64_t now) {
  const uint64_t age = now > since ? now - since : 0;
  if (age < kMessageMicros) return kFadeSteps;
  const uint64_t fading = age - kMessageMicros;
  if (fading >= kMessageFadeMicros) return 0;
  return kFadeSteps - static_cast<int>(fading * kFadeSteps / kMessageFadeMicros);
}

// The multiple of the letters that reads about as the game's own text does at 640 x 480.
// Never past a multiple no screen needs, so that no output, however large, makes a layer of
// more pixels than a picture of 8K holds.
constexpr int kMostMultiple = 10;
int BaseMultiple(const PictureRect& picture) {
  return std::clamp((picture.height + 240) / 480, 1, kMostMultiple);
}

// The text as the game's letters can show it, a letter to a cell: a character of UTF-8 beyond
// them (a folder's name in the player's language) is one "?", and a control character a space.
std::string Printable(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xC0) continue;  // the rest of a character already shown
    shown.push_back(byte >= 0xC0 ? '?' : (byte < 0x20 || byte == 0x7F) ? ' ' : c);
  }
  return shown;
}

int Chars(const std::string& text) {
  return static_cast<int>(text.size());
}

// The text in lines of at most `width` letters, broken at spaces where it has them (a word
// longer than a line is broken inside it).
std::vector<std::string> Wrapped(const std::string& text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (text.size() - start > static_cast<size_t>(width)) {
    size_t end = text.rfind(' ', start + static_cast<size_t>(width));
    if (end == std::string::npos || end <= start) end = start + static_cast<size_t>(width);
    lines.push_back(text.substr(start, end - start));
    start = end;
    while (start < text.size() && text[start] == ' ') ++start;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// A text cut to at most `room` letters, its end shown cut by "...".
std::string Cut(const std::string& text, int room) {
  if (Chars(text) <= room) return text;
  if (room <= 3) return text.substr(0, static_cast<size_t>(std::max(room, 0)));
  return text.substr(0, static_cast<size_t>(room - 3)) + "...";
}

PixelBox Intersect(const PixelBox& a, const PixelBox& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

uint32_t Argb(uint32_t rgb, uint32_t alpha) {
  return (alpha << 24) | (rgb & 0xFFFFFFu);
}

// The layer's pixels being drawn: output coordinates, clipped to its box.
class Canvas {
 public:
  explicit Canvas(OverlayImage& image) : image_(image) {}

  void Fill(const PixelBox& rect, uint32_t argb) {
    const PixelBox box = Intersect(rect, image_.box);
    for (int y = box.y; y < box.y + box.height; ++y) {
      uint32_t* row = Row(y) + (box.x - image_.box.x);
      std::fill(row, row + box.width, argb);
    }
  }

  // Letters of `multiple` output pixels to a glyph pixel, the top left of the first at x, y.
  void Text(int x, int y, const std::string& text, int multiple, uint32_t argb) {
    for (const char c : text) {
      const uint8_t* rows = GlyphRows(static_cast<unsigned char>(c));
      if (rows != nullptr) {
        for (int j = 0; j < kGlyph; ++j) {
          // A run of set bits is one fill: most letters are strokes.
          for (int i = 0; i < kGlyph;) {
            if ((rows[j] & (0x80 >> i)) == 0) {
              ++i;
              continue;
            }
            int end = i + 1;
            while (end < kGlyph && (rows[j] & (0x80 >> end)) != 0) ++end;
            Fill({x + i * multiple, y + j * multiple, (end - i) * multiple, multiple}, argb);
            i = end;
          }
        }
      }
      x += kGlyph * multiple;
    }
  }

 private:
  uint32_t* Row(int y) {
    return image_.argb.data() + static_cast<size_t>(y - image_.box.y) * image_.box.width;
  }
  OverlayImage& image_;
};

// The panel at a multiple: how wide its widest line is and how tall it all is, in pixels.
struct PanelSize {
  int width, height;
};

int PanelChars(const OverlayPanel& panel) {
  int widest = std::max(Chars(panel.title), Chars(panel.footer));
  for (const PanelLine& line : panel.lines) {
    widest = std::max(widest, Chars(line.text) + (line.value.empty() ? 0 : 2 + Chars(line.value)));
  }
  return widest;
}

// A frame of one multiple, a letter's width of margin inside it each side, and half a line
// between the title, the lines and the footer.
PanelSize SizeOfPanel(const OverlayPanel& panel, int chars, int lines, int multiple) {
  const int rows = 1 + lines + (panel.footer.empty() ? 0 : 1);
  const int gaps = panel.footer.empty() ? 1 : 2;
  return {(chars + 2) * kGlyph * multiple + 2 * multiple, rows * kLineRows * multiple +
                                                              gaps * (kLineRows / 2) * multiple +
                                                              kGlyph * multiple + 2 * multiple};
}

}  // namespace

void Overlay::Say(const std::string& text, uint64_t nowMicros) {
  std::erase_if(messages_, [&](const Message& m) { return Level(m.since, nowMicros) == 0; });
  messages_.push_back({text, nowMicros});
  if (static_cast<int>(messages_.size()) > kMostMessages) {
    messages_.erase(messages_.begin(), messages_.end() - kMostMessages);
  }
  ++messagesVersion_;
}

void Overlay::ClearMessages() {
  messages_.clear();
  ++messagesVersion_;
}

void Overlay::SetPanel(const OverlayPanel& panel) {
  // The menu hands its panel over after every move; the same panel is no change to draw.
  if (panel == panel_) return;
  panel_ = panel;
  ++panelVersion_;
}

void Overlay::SetNotice(const std::string& text) {
  if (text == notice_) return;
  notice_ = text;
  ++messagesVersion_;
}

void Overlay::SetTimeline(const OverlayTimeline& timeline) {
  if (timeline == timeline_) return;
  timeline_ = timeline;
  ++timelineVersion_;
}

void Overlay::SetColours(uint32_t ink, uint32_t paper) {
  ink_ = ink & 0xFFFFFFu;
  paper_ = paper & 0xFFFFFFu;
}

bool Overlay::Changed(int outputWidth, int outputHeight, const PictureRect& picture,
                      uint64_t nowMicros) const {
  if (outputWidth != drawn_.outputWidth || outputHeight != drawn_.outputHeight ||
      picture.x != drawn_.picture.x || picture.y != drawn_.picture.y ||
      picture.width != drawn_.picture.width || picture.height != drawn_.picture.height ||
      panelVersion_ != drawn_.panelVersion || messagesVersion_ != drawn_.messagesVersion ||
      timelineVersion_ != drawn_.timelineVersion || ink_ != drawn_.ink || paper_ != drawn_.paper) {
    return true;
  }
  size_t shown = 0;
  for (const Message& message : messages_) {
    const int level = Level(message.since, nowMicros);
    if (level == 0) continue;
    if (shown >= drawn_.levels.size() || drawn_.levels[shown] != level) return true;
    ++shown;
  }
  return shown != drawn_.levels.size();
}

bool Overlay::Showing(uint64_t nowMicros) const {
  return std::any_of(messages_.begin(), messages_.end(),
                     [&](const Message& m) { return Level(m.since, nowMicros) > 0; });
}

uint64_t Overlay::NextStepAt(uint64_t nowMicros) const {
  uint64_t next = std::numeric_limits<uint64_t>::max();
  for (const Message& message : messages_) {
    const int level = Level(message.since, nowMicros);
    if (level == 0) continue;
    // The step after this level begins at the next eighth of the fade.
    const uint64_t step = static_cast<uint64_t>(kFadeSteps - level + 1);
    const uint64_t at =
        message.since + kMessageMicros + (step * kMessageFadeMicros + kFadeSteps - 1) / kFadeSteps;
    next = std::min(next, std::max(at, nowMicros + 1));
  }
  return next;
}

const OverlayImage& Overlay::Draw(int outputWidth, int outputHeight, const PictureRect& picture,
                                  uint64_t nowMicros) {
  std::erase_if(messages_, [&](const Message& m) { return Level(m.since, nowMicros) == 0; });
  drawn_.outputWidth = outputWidth;
  drawn_.outputHeight = outputHeight;
  drawn_.picture = picture;
  drawn_.panelVersion = panelVersion_;
  drawn_.messagesVersion = messagesVersion_;
  drawn_.timelineVersion = timelineVersion_;
  drawn_.ink = ink_;
  drawn_.paper = paper_;
  drawn_.levels.clear();
  for (const Message& message : messages_) {
    drawn_.levels.push_back(Level(message.since, nowMicros));
  }
  lineBoxes_.clear();
  timelineBox_ = {};
  trackLeft_ = trackWidth_ = 0;
  image_.box = {};
  image_.argb.clear();

  // The layer keeps to the picture, and the picture to the output.
  const PixelBox room = Intersect(
      {picture.x + kEdge, picture.y + kEdge, picture.width - 2 * kEdge, picture.height - 2 * kEdge},
      {0, 0, outputWidth, outputHeight});
  if (room.Empty()) return image_;
  const int base = BaseMultiple(picture);
  OverlayPanel panel = panel_;
  panel.title = Printable(panel.title);
  panel.footer = Printable(panel.footer);
  for (PanelLine& line : panel.lines) {
    line.text = Printable(line.text);
    line.value = Printable(line.value);
  }
  // A message too long for the picture at the letters' own size goes on over more strips,
  // broken between words, rather than in letters too small to read.
  struct Strip {
    std::string text;
    int level;
  };
  std::vector<Strip> strips;
  const int wrapAt = std::max(room.width / (kGlyph * base) - 2, 16);
  // The notice stands first, above the messages that come and go below it.
  if (!notice_.empty()) {
    for (std::string& part : Wrapped(Printable(notice_), wrapAt)) {
      strips.push_back({std::move(part), kFadeSteps});
    }
  }
  for (size_t i = 0; i < messages_.size(); ++i) {
    for (std::string& part : Wrapped(Printable(messages_[i].text), wrapAt)) {
      strips.push_back({std::move(part), drawn_.levels[i]});
    }
  }

  // The timeline: a bar along the picture's foot, in letters as large as the base while its
  // two texts and some track fit across.
  PixelBox barBox;
  int barMultiple = base;
  std::string barLeft, barRight;
  if (timeline_.shown) {
    barLeft = Printable(timeline_.left);
    barRight = Printable(timeline_.right);
    const int chars = Chars(barLeft) + Chars(barRight) + 4 + kLeastTrackChars;
    while (barMultiple > 1 && chars * kGlyph * barMultiple > room.width) --barMultiple;
    const int height = std::min(kLineRows * barMultiple, room.height);
    barBox = {room.x, room.y + room.height - height, room.width, height};
  }
  // What the messages and the panel have above the bar.
  PixelBox above = room;
  if (!barBox.Empty()) above.height = std::max(barBox.y - barMultiple - room.y, 0);

  // The panel: the largest multiple up to the base at which all of it fits above the bar.
  PixelBox panelBox;
  int panelMultiple = 1, panelChars = 0, firstLine = 0, panelLines = 0;
  if (!panel.lines.empty()) {
    const int chars = PanelChars(panel);
    const int lines = static_cast<int>(panel.lines.size());
    panelMultiple = base;
    while (panelMultiple > 1) {
      const PanelSize size = SizeOfPanel(panel, chars, lines, panelMultiple);
      if (size.width <= room.width && size.height <= above.height) break;
      --panelMultiple;
    }
    // Even letters of one pixel may not fit: then lines are cut, and the panel shows as many
    // lines as it can around the chosen one.
    const int widest = (room.width - 2) / kGlyph - 2;
    panelChars = std::clamp(chars, 0, std::max(widest, 0));
    panelLines = lines;
    while (panelLines > 1 &&
           SizeOfPanel(panel, panelChars, panelLines, panelMultiple).height > above.height) {
      --panelLines;
    }
    if (panel.chosen >= panelLines) firstLine = std::min(panel.chosen - panelLines + 1, lines);
    const PanelSize size = SizeOfPanel(panel, panelChars, panelLines, panelMultiple);
    panelBox = Intersect({room.x + (room.width - size.width) / 2,
                          above.y + (above.height - size.height) / 2, size.width, size.height},
                         above);
  }

  // The messages: stacked at the foot of the picture, each on its own strip, the newest last.
  PixelBox messagesBox;
  int messageMultiple = base, messageChars = 0;
  if (!strips.empty() && !above.Empty()) {
    int chars = 0;
    for (const Strip& strip : strips) chars = std::max(chars, Chars(strip.text));
    const int count = static_cast<int>(strips.size());
    while (messageMultiple > 1 && ((chars + 2) * kGlyph * messageMultiple > room.width ||
                                   count * kMessageRows * messageMultiple > above.height)) {
      --messageMultiple;
    }
    messageChars = std::clamp(chars, 0, std::max(room.width / kGlyph - 2, 0));
    const int width = (messageChars + 2) * kGlyph * messageMultiple;
    const int height = count * kMessageRows * messageMultiple;
    // Lifted off the picture's foot by a little, as a caption is (the bar is lift enough).
    const int lift =
        barBox.Empty() ? std::min(picture.height / 24, std::max(above.height - height, 0)) : 0;
    messagesBox = Intersect(
        {room.x + (room.width - width) / 2, above.y + above.height - lift - height, width, height},
        above);
  }

  // The panel keeps clear of the messages below it while the picture has the room: on a small
  // one it rises, as far as the picture's top.
  if (!panelBox.Empty() && !messagesBox.Empty() && panelBox.y + panelBox.height > messagesBox.y) {
    panelBox.y = std::max(room.y, messagesBox.y - panelBox.height);
  }

  // Over an output larger than any screen, the panel and the messages far below it would make
  // one box of more pixels than is sensible to hold: then the panel shows alone.
  constexpr int64_t kMostLayerPixels = int64_t{7680} * 4320;
  const PixelBox all = Union(Union(panelBox, messagesBox), barBox);
  if (int64_t{all.width} * all.height > kMostLayerPixels && !panelBox.Empty()) {
    messagesBox = {};
    barBox = {};
  }
  image_.box = Union(Union(panelBox, messagesBox), barBox);
  if (image_.box.Empty()) return image_;
  image_.argb.assign(static_cast<size_t>(image_.box.width) * image_.box.height, 0);
  Canvas canvas(image_);

  if (!panelBox.Empty()) {
    const int m = panelMultiple;
    canvas.Fill(panelBox, Argb(ink_, 0xFF));
    canvas.Fill({panelBox.x + m, panelBox.y + m, panelBox.width - 2 * m, panelBox.height - 2 * m},
                Argb(paper_, kBoxAlpha));
    const int left = panelBox.x + m + kGlyph * m;
    const int right = panelBox.x + panelBox.width - m - kGlyph * m;
    int y = panelBox.y + m + (kGlyph / 2) * m;
    canvas.Text(left, y + kAboveLetters * m, Cut(panel.title, panelChars), m, Argb(ink_, 0xFF));
    y += kLineRows * m + (kLineRows / 2) * m;
    const int end = std::min(firstLine + panelLines, static_cast<int>(panel.lines.size()));
    for (int i = firstLine; i < end; ++i) {
      const PanelLine& line = panel.lines[static_cast<size_t>(i)];
      const PixelBox lineBox{panelBox.x + m, y, panelBox.width - 2 * m, kLineRows * m};
      uint32_t ink = Argb(ink_, line.grey ? kGreyAlpha : 0xFF);
      if (i == panel.chosen) {
        canvas.Fill(lineBox, Argb(ink_, 0xFF));
        ink = Argb(paper_, 0xFF);
      }
      const std::string value = Cut(line.value, panelChars);
      const int valueChars = Chars(value);
      const int textRoom = value.empty() ? panelChars : std::max(panelChars - valueChars - 2, 0);
      canvas.Text(left, y + kAboveLetters * m, Cut(line.text, textRoom), m, ink);
      if (!value.empty())
        canvas.Text(right - valueChars * kGlyph * m, y + kAboveLetters * m, value, m, ink);
      if (line.choosable) lineBoxes_.push_back({Intersect(lineBox, panelBox), i});
      y += kLineRows * m;
    }
    if (!panel.footer.empty()) {
      y += (kLineRows / 2) * m;
      canvas.Text(left, y + kAboveLetters * m, Cut(panel.footer, panelChars), m, Argb(ink_, 0xFF));
    }
  }

  if (!barBox.Empty()) {
    const int m = barMultiple;
    canvas.Fill(barBox, Argb(paper_, kBoxAlpha));
    const int textY = barBox.y + kAboveLetters * m;
    const int leftX = barBox.x + kGlyph * m;
    const int rightX = barBox.x + barBox.width - (Chars(barRight) + 1) * kGlyph * m;
    canvas.Text(leftX, textY, barLeft, m, Argb(ink_, 0xFF));
    canvas.Text(rightX, textY, barRight, m, Argb(ink_, 0xFF));
    trackLeft_ = leftX + (Chars(barLeft) + 1) * kGlyph * m;
    trackWidth_ = std::max(rightX - kGlyph * m - trackLeft_, 1);
    const uint32_t last = timeline_.lastMinute;
    const auto at = [&](uint32_t minute) {
      const uint32_t shown = std::min(minute, last);
      return trackLeft_ +
             (last == 0 ? 0 : static_cast<int>(int64_t{shown} * (trackWidth_ - 1) / last));
    };
    const int middle = barBox.y + barBox.height / 2;
    const int now = at(timeline_.minute);
    canvas.Fill({trackLeft_, middle - m, trackWidth_, 2 * m}, Argb(ink_, kTrackAlpha));
    canvas.Fill({trackLeft_, middle - m, now - trackLeft_, 2 * m}, Argb(ink_, 0xFF));
    for (const uint32_t mark : timeline_.marks) {
      canvas.Fill({at(mark), middle - (kGlyph / 2) * m, m, kGlyph * m}, Argb(ink_, kMarkAlpha));
    }
    canvas.Fill({now - m, barBox.y + m, 2 * m, barBox.height - 2 * m}, Argb(ink_, 0xFF));
    timelineBox_ = barBox;
    drawnLastMinute_ = last;
  }

  if (!messagesBox.Empty()) {
    const int m = messageMultiple;
    int y = messagesBox.y;
    for (const Strip& strip : strips) {
      const std::string text = Cut(strip.text, messageChars);
      const int level = strip.level;
      const int width = (Chars(text) + 2) * kGlyph * m;
      const int x = messagesBox.x + (messagesBox.width - width) / 2;
      canvas.Fill({x, y, width, kMessageRows * m},
                  Argb(paper_, kBoxAlpha * static_cast<uint32_t>(level) / kFadeSteps));
      canvas.Text(x + kGlyph * m, y + 2 * m, text, m,
                  Argb(ink_, 0xFFu * static_cast<uint32_t>(level) / kFadeSteps));
      y += kMessageRows * m;
    }
  }
  return image_;
}

int Overlay::PanelLineAt(int x, int y) const {
  for (const LineBox& line : lineBoxes_) {
    const PixelBox& b = line.box;
    if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return line.line;
  }
  return -1;
}

int64_t Overlay::TimelineMinuteAt(int x, int y) const {
  const PixelBox& b = timelineBox_;
  if (b.Empty() || x < b.x || y < b.y || x >= b.x + b.width || y >= b.y + b.height) return -1;
  // The minutes as the bar was drawn, which is what the player clicked on.
  const int64_t last = drawnLastMinute_;
  if (last == 0 || trackWidth_ <= 1) return 0;
  // The nearest minute, so that a click on a mark finds the mark's own minute.
  const int64_t along = std::clamp<int64_t>(x - trackLeft_, 0, trackWidth_ - 1);
  return std::clamp<int64_t>((along * last + (trackWidth_ - 1) / 2) / (trackWidth_ - 1), 0, last);
}

void BlendOverlay(const OverlayImage& image, uint32_t* output, int outputPitch,
                  const PixelBox& clip) {
  const PixelBox box = Intersect(image.box, clip);
  if (box.Empty() || image.argb.size() < static_cast<size_t>(image.box.width) * image.box.height) {
    return;
  }
  for (int y = box.y; y < box.y + box.height; ++y) {
    const uint32_t* from = image.argb.data() +
                           static_cast<size_t>(y - image.box.y) * image.box.width +
                           (box.x - image.box.x);
    uint32_t* to = output + static_cast<std::ptrdiff_t>(y) * outputPitch + box.x;
    for (int i = 0; i < box.width; ++i) {
      const uint32_t src = from[i];
      const uint32_t alpha = src >> 24;
      if (alpha == 0) continue;
      const uint32_t dst = to[i];
      if (alpha == 0xFF) {
        to[i] = (dst & 0xFF000000u) | (src & 0x00FFFFFFu);
        continue;
      }
      // Out of 256, so that 255 is all and 0 none; each channel's product keeps to its own
      // 16 bits, rounded to the nearest.
      const uint32_t take = alpha + (alpha >> 7), keep = 256 - take;
      const uint32_t evens =
          (((src & 0x00FF00FFu) * take + (dst & 0x00FF00FFu) * keep + 0x00800080u) >> 8) &
          0x00FF00FFu;
      const uint32_t green =
          ((((src >> 8) & 0xFFu) * take + ((dst >> 8) & 0xFFu) * keep + 0x80u) >> 8) & 0xFFu;
      to[i] = (dst & 0xFF000000u) | evens | (green << 8);
    }
  }
}
