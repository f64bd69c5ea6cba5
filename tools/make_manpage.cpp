// Writes the manual page, wildblaze.6, from the game's own --help text, so the two never part.
//
//   make_manpage OUTPUT.6 VERSION DATE DATA_DIR
//
// The help text is read as it is laid out: a "usage:" line, paragraphs, a table of options
// (rows starting "  -", the text after a gap of two spaces or more, deeper lines going on
// with the row above) and a paragraph starting "Keys". The page adds only its name line and
// where the installed game keeps its files.
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "session/command_line.h"
#include "session/output_file.h"

namespace {

// Text as roff shows it: backslashes kept, every hyphen of a word that starts with one (an
// option) a minus sign, so that it can be copied and typed, and no line taken for a request.
std::string Roff(std::string_view text) {
  std::string out;
  bool option = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(' || text[i - 1] == '[';
    if (c == ' ') option = false;
    if (c == '-' && wordStart) option = true;
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && option) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// A line of the help text, trimmed, added to the text it goes on, with a space between.
void Join(std::string& text, std::string_view line) {
  const std::string words = Trimmed(line);
  if (!text.empty() && !words.empty()) text += ' ';
  text += words;
}

// "--record FILE" as "\fB\-\-record\fR \fIFILE\fR": the option bold, what it takes italic.
std::string OptionName(std::string_view name) {
  std::istringstream words{std::string(name)};
  std::string out, word;
  for (bool first = true; words >> word; first = false) {
    if (!first) out += ' ';
    out += (first ? "\\fB" : "\\fI") + Roff(word) + "\\fR";
  }
  return out;
}

struct Page {
  std::string synopsis;
  std::vector<std::string> description;  // paragraphs
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> keys;   // paragraphs
  std::vector<std::string> notes;  // other paragraphs after the options
};

Page Read(std::string_view usage) {
  Page page;
  std::vector<std::string> paragraph;
  bool optionsSeen = false;
  const auto endParagraph = [&] {
    if (paragraph.empty()) return;
    std::string text;
    for (const std::string& line : paragraph) Join(text, line);
    if (text.starts_with("usage: ")) {
      page.synopsis = text.substr(7);
    } else if (text.starts_with("Keys")) {
      page.keys.push_back(text);
    } else {
      (optionsSeen ? page.notes : page.description).push_back(text);
    }
    paragraph.clear();
  };
  for (const std::string& line : Lines(usage)) {
    if (Trimmed(line).empty()) {
      endParagraph();
    } else if (line.starts_with("  -")) {
      endParagraph();
      optionsSeen = true;
      const size_t gap = line.find("  ", 2);
      page.options.emplace_back(Trimmed(line.substr(0, gap)),
                                gap == std::string::npos ? "" : Trimmed(line.substr(gap)));
    } else if (line.starts_with("   ") && !page.options.empty() && paragraph.empty()) {
      Join(page.options.back().second, line);
    } else {
      paragraph.push_back(line);
    }
  }
  endParagraph();
  return page;
}

void Paragraphs(std::ostream& out, const std::vector<std::string>& paragraphs) {
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) out << ".PP\n";
    out << Roff(paragraphs[i]) << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_manpage OUTPUT.6 VERSION DATE DATA_DIR\n");
    return 2;
  }
  const Page page = Read(kUsage);
  if (page.synopsis.empty() || page.options.empty()) {
    std::fprintf(stderr, "make_manpage: the help text has no usage line or no options\n");
    return 1;
  }
  std::ostringstream out;
  out << ".TH WILDBLAZE 6 \"" << argv[3] << "\" \"wildblaze " << argv[2] << "\" \"Games\"\n"
      << ".SH NAME\nwildblaze \\- fight a wildfire with ground crews and air tankers\n"
      << ".SH SYNOPSIS\n";
  std::istringstream synopsis(page.synopsis);
  std::string program, rest;
  synopsis >> program;
  std::getline(synopsis, rest);
  out << ".B " << Roff(program) << "\n";
  if (!Trimmed(rest).empty()) out << Roff(Trimmed(rest)) << "\n";
  out << ".SH DESCRIPTION\n";
  Paragraphs(out, page.description);
  out << ".SH OPTIONS\n";
  for (const auto& [name, text] : page.options) {
    out << ".TP\n" << OptionName(name) << "\n" << Roff(text) << "\n";
  }
  if (!page.keys.empty()) {
    out << ".SH KEYS\n";
    Paragraphs(out, page.keys);
  }
  if (!page.notes.empty()) {
    out << ".SH NOTES\n";
    Paragraphs(out, page.notes);
  }
  out << ".SH FILES\n"
      << ".TP\n\\fI" << Roff(argv[4]) << "\\fR\n"
      << "The map, the title picture and the sounds of the installed game.\n";
  std::string error;
  if (!WriteWholeFile(argv[1], out.str(), error)) {
    std::fprintf(stderr, "make_manpage: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
