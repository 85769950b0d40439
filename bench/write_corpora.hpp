// Documents for the write benchmark, made in memory: pretty-printed
// records, a million empty elements with attributes, long texts, deep
// nesting and mixed content. Plain ASCII, so that 8-bit and UTF-8 parses
// give the same tree; each begins with the declaration every tag accepts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kxbench {

struct Corpus {
  std::string name;
  std::string text;
  bool deep = false;  // indented text would grow with the square of the depth
};

inline std::string recordsDocument(size_t bytes) {
  std::string d = "<?xml version=\"1.0\"?>\n<records>\n";
  for (size_t i = 0; d.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    d += "  <record id=\"" + n + "\" kind=\"" + (i % 3 ? "person" : "company") + "\" score=\"" +
         std::to_string(i % 1000) + ".5\">\n";
    d += "    <name>Name number " + n + "</name>\n";
    d += "    <email>user" + n + "@example.org</email>\n";
    d += "    <address city=\"Town " + std::to_string(i % 97) + "\" zip=\"" + std::to_string(10000 + i % 89999) +
         "\">Street " + n + "</address>\n";
    d += "    <note>A short note about record " + n + " that says nothing much at all.</note>\n";
    d += "    <flags><flag/><flag on=\"yes\"/></flags>\n";
    d += "  </record>\n";
  }
  return d + "</records>\n";
}

inline std::string emptiesDocument(size_t count) {
  std::string d = "<?xml version=\"1.0\"?><items>";
  for (size_t i = 0; i < count; ++i) d += "<item a=\"" + std::to_string(i) + "\" b=\"two\"/>";
  return d + "</items>";
}

inline std::string longTextsDocument(size_t count, size_t length) {
  std::string text;
  for (size_t i = 0; text.size() < length; ++i) text += "lorem ipsum dolor sit amet " + std::to_string(i) + " ";
  std::string d = "<?xml version=\"1.0\"?><texts>";
  for (size_t i = 0; i < count; ++i) d += "<text>" + text + "</text>";
  return d + "</texts>";
}

inline std::string deepDocument(size_t depth) {
  std::string d = "<?xml version=\"1.0\"?>";
  for (size_t i = 0; i < depth; ++i) d += "<n i=\"" + std::to_string(i % 10) + "\">";
  d += "leaf";
  for (size_t i = 0; i < depth; ++i) d += "</n>";
  return d;
}

inline std::string mixedDocument(size_t paragraphs) {
  std::string d = "<?xml version=\"1.0\"?><doc>";
  for (size_t i = 0; i < paragraphs; ++i)
    d += "<p>Some <b>bold</b> and <i>italic</i> words with a <a href=\"#" + std::to_string(i) +
         "\">link</a> and <code>x &lt; y</code>.</p>";
  return d + "</doc>";
}

inline std::vector<Corpus> writeCorpora() {
  return {
      {"records 20 MB", recordsDocument(20u << 20)},
      {"1M empty elements", emptiesDocument(1000000)},
      {"long texts", longTextsDocument(400, 50000)},
      {"100k deep", deepDocument(100000), true},
      {"mixed content", mixedDocument(100000)},
  };
}

}  // namespace kxbench
