// The generated corpora of the parse benchmarks.
#pragma once

#include <string>

namespace parsebench {

// The size is tested only before a record is added, so the result ends up to one record plus the
// closing tag past bytes. Text added here must stay ASCII, because parse_bench widens it byte by
// byte to wchar_t.
inline std::string records(size_t bytes) {
  std::string s = "<?xml version=\"1.0\"?>\n<records>\n";
  for (size_t i = 0; s.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    s += "  <record id=\"" + n + "\" type=\"customer\" active=\"" + (i % 3 ? "true" : "false") +
         "\">\n";
    s += "    <name>Customer number " + n + "</name>\n";
    s += "    <email>user" + n + "@example.com</email>\n";
    // The modulus keeps the zip at five digits, from 10000 to 99999.
    s += "    <address city=\"Springfield\" zip=\"" + std::to_string(10000 + i % 90000) + "\">" +
         n + " Main Street</address>\n";
    // Wraps below 100000 without padding: i = 2703 gives 100011, written as 11.50.
    s += "    <balance currency=\"EUR\">" + std::to_string(i * 37 % 100000) + ".50</balance>\n";
    s += "    <notes>Regular customer since " + std::to_string(1990 + i % 30) +
         ", prefers contact by mail.</notes>\n";
    s += "  </record>\n";
  }
  return s + "</records>\n";
}

inline std::string emptyElements(size_t count) {
  std::string s = "<?xml version=\"1.0\"?>\n<items>\n";
  for (size_t i = 0; i < count; ++i) s += "<item id=\"" + std::to_string(i) + "\" kind=\"k\"/>\n";
  return s + "</items>\n";
}

inline std::string longTexts(size_t bytes) {
  std::string paragraph;
  // Stops at 200013 bytes, 3509 whole sentences, so a 20 MB corpus is just 100 elements and long
  // text dominates.
  while (paragraph.size() < 200000)
    paragraph += "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
  std::string s = "<?xml version=\"1.0\"?>\n<texts>\n";
  while (s.size() < bytes) s += "<text lang=\"la\">" + paragraph + "</text>\n";
  return s + "</texts>\n";
}

// One chain where each element holds a text before its child: depth 2 gives <n d="0">t<n
// d="1">t</n></n>. A depth of 0 leaves no root element, so the text is not well-formed.
inline std::string deep(size_t depth) {
  std::string s = "<?xml version=\"1.0\"?>\n";
  for (size_t i = 0; i < depth; ++i) s += "<n d=\"" + std::to_string(i) + "\">t";
  for (size_t i = 0; i < depth; ++i) s += "</n>";
  return s + "\n";
}

inline std::string mixed(size_t bytes) {
  std::string s = "<?xml version=\"1.0\"?>\n<doc>\n";
  for (size_t i = 0; s.size() < bytes; ++i)
    s += "<p>Some <b>bold</b> words, some <i>italic " + std::to_string(i) +
         "</i> ones and a <a href=\"https://example.com/" + std::to_string(i) +
         "\">link</a> in the middle of a longer sentence.<br/>Then more text.</p>\n";
  return s + "</doc>\n";
}

// Start tags that never end, each inside the one before: a reading that
// tried every '<' again through the rest would take the square of count.
inline std::string brokenTags(size_t count, const char *tag) {
  std::string s = "<?xml version=\"1.0\"?>\n<r>";
  // The tag is repeated exactly as passed and nothing closes it here.
  for (size_t i = 0; i < count; ++i) s += tag;
  return s + "</r>\n";
}

}  // namespace parsebench
