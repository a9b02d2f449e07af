/*
 * A length is either auto or a value with a unit. cssText() writes it for CSS with at most four
 * decimals. toPixels() converts at 96 px per inch; em, ex and % are taken relative to the font
 * size passed in. Auto converts to 0 pixels.
 */
#include <Wt/WLength>

#include <cmath>
#include <cstdio>

namespace Wt {

const WLength WLength::Auto;

namespace {

const char* const kUnitNames[] = {"em", "ex", "px", "in", "cm", "mm", "pt", "pc", "%"};

// At most four decimals, no trailing zeros: 20 -> "20", 1.5 -> "1.5".
std::string formatNumber(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  std::string text = buffer;
  // "1.5000" becomes "1.5", and "20.0000" becomes "20." and then "20".
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  // A tiny negative such as -0.00001 prints as "-0.0000", which trims to "-0".
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

WLength::WLength() : value_(0), unit_(Pixel), auto_(true) {}

WLength::WLength(double value, Unit unit) : value_(value), unit_(unit), auto_(false) {}

const std::string WLength::cssText() const {
  if (auto_) return "auto";
  return formatNumber(value_) + kUnitNames[unit_];
}

double WLength::toPixels(double fontSize) const {
  if (auto_) return 0;
  switch (unit_) {
    case FontEm: return value_ * fontSize;
    // One ex is taken as half the font size.
    case FontEx: return value_ * fontSize / 2;
    case Pixel: return value_;
    case Inch: return value_ * 96;
    case Centimeter: return value_ * 96 / 2.54;
    case Millimeter: return value_ * 96 / 25.4;
    case Point: return value_ * 96 / 72;
    case Pica: return value_ * 16;
    case Percentage: return value_ * fontSize / 100;
  }
  return 0;
}

bool WLength::operator==(const WLength& other) const {
  // Auto equals only auto. Otherwise the unit must match too, so 1in and 96px are not equal.
  if (auto_ || other.auto_) return auto_ == other.auto_;
  return value_ == other.value_ && unit_ == other.unit_;
}

}  // namespace Wt
