// The four types of an expression's value, and the conversions between the
// ones that need no document: number to string and back, to boolean.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "xpath/navigator.hpp"

namespace kx::tool::xpath {

// In document order, without duplicates.
using NodeSet = std::vector<Node>;

// In the order of the variant's alternatives.
enum class Type { NodeSet, Boolean, Number, String };

struct Value {
  std::variant<NodeSet, bool, double, std::string> data;

  Value() = default;
  Value(NodeSet nodes) : data(std::move(nodes)) {}
  Value(bool b) : data(b) {}
  Value(double n) : data(n) {}
  Value(std::string s) : data(std::move(s)) {}
  Value(const char *s) : data(std::string(s)) {}

  Type type() const { return static_cast<Type>(data.index()); }
  const NodeSet &nodes() const { return std::get<NodeSet>(data); }
  NodeSet &nodes() { return std::get<NodeSet>(data); }
};

// NaN, Infinity, -Infinity, 0 for both zeros, an integer without a point,
// else the shortest decimal that reads back as the same number, never with
// an exponent.
std::string numberToString(double number);

// Optional white space, an optional '-', digits with an optional point, and
// optional white space; anything else is NaN.
double stringToNumber(std::string_view text);

// True for a number that is neither zero nor NaN.
inline bool numberToBoolean(double number) { return number == number && number != 0; }

// The nearest integer, halves towards positive infinity; -0.5 up to -0 gives
// -0, and NaN, the infinities and the zeros stay as they are.
double roundHalfUp(double number);

// normalize-space(): white space stripped at both ends, each run inside one space.
std::string normalizeSpace(std::string_view text);

}  // namespace kx::tool::xpath
