// The peer libraries' parsers, each timed over the parse alone (building
// its own tree from the text in memory); the tree is released untimed.
// Each returns seconds, or a negative figure when the peer refuses the
// document (tinyxml2 limits the depth).
#pragma once

#include <libxml/parser.h>

#include <tinyxml2.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>

namespace peerbench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Deep documents need XML_PARSE_HUGE, which lifts libxml2's depth limit.
inline double libxml2(const std::string &text, bool deep) {
  const auto t0 = Clock::now();
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | (deep ? XML_PARSE_HUGE : 0));
  const auto t1 = Clock::now();
  if (!doc) return -1;
  xmlFreeDoc(doc);
  return seconds(t0, t1);
}

inline double pugixml(const std::string &text) {
  pugi::xml_document doc;
  const auto t0 = Clock::now();
  const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
  const auto t1 = Clock::now();
  return r ? seconds(t0, t1) : -1;
}

inline double tinyxml2(const std::string &text) {
  tinyxml2::XMLDocument doc;
  const auto t0 = Clock::now();
  const tinyxml2::XMLError e = doc.Parse(text.data(), text.size());
  const auto t1 = Clock::now();
  return e == tinyxml2::XML_SUCCESS ? seconds(t0, t1) : -1;
}

}  // namespace peerbench
