#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel::platform {

// A font file's bytes that FreeType could not use, or a face that could not be made from them.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One face of an embedded font: a fixed instance (a weight of its 'wght' axis, or a named or default
// instance of the font) ready for measuring, shaping and drawing. Faces are made by EmbeddedFont and
// shared; a face never changes once made.
class TextFace {
 public:
  struct Impl;
  explicit TextFace(std::unique_ptr<Impl> impl);
  ~TextFace();
  TextFace(const TextFace&) = delete;
  TextFace& operator=(const TextFace&) = delete;

  // The family name the font reports (FreeType's family name of the face).
  const std::string& familyName() const;
  // The value of the 'wght' axis this face is set to; nothing for a font without that axis.
  std::optional<double> weight() const;
  // The name of the instance the face was made from ("Regular", "Bold" …); empty when unnamed.
  const std::string& styleName() const;

  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// A face at a size in points: what a text line is laid out with.
struct TextFont {
  std::shared_ptr<const TextFace> face;
  double size = 0;
};

// The bytes of one font file, read once and kept for the life of the object, and the faces made from
// them. Each face gets FreeType faces of its own over the same bytes (nothing is copied), so faces of
// different weights never disturb each other. Not thread-safe: one rendering thread uses it.
class EmbeddedFont {
 public:
  // Throws FontError when FreeType cannot open the bytes as a font.
  static std::shared_ptr<EmbeddedFont> fromBytes(std::string bytes);
  // The same over bytes already held elsewhere (shared, not copied).
  static std::shared_ptr<EmbeddedFont> fromBytes(std::shared_ptr<const std::string> bytes);
  ~EmbeddedFont();
  EmbeddedFont(const EmbeddedFont&) = delete;
  EmbeddedFont& operator=(const EmbeddedFont&) = delete;

  // The family name of the font's default face.
  const std::string& familyName() const;

  // The face at the given value of the 'wght' axis (a font without that axis gives its default face).
  // Faces are kept per weight, so asking again is cheap. Throws FontError.
  std::shared_ptr<const TextFace> weightedFace(double weight);
  // The font as it is, without any variation: its default instance. Throws FontError.
  std::shared_ptr<const TextFace> defaultFace();
  // The named instance with that style name (exact, e.g. "Bold"); nullptr when the font has none.
  std::shared_ptr<const TextFace> namedInstance(std::string_view styleName);

 private:
  struct State;
  explicit EmbeddedFont(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::platform
