#pragma once

// The longest texts the renderer lays out.

#include <cstddef>

namespace quorvel::report::NativeReportPDF {

// The longest texts the renderer lays out, in UTF-8 bytes. The request model leaves table cells, headers
// and card, identity, bar and name texts uncut, so only the request file's size bounds them; a text is
// tested against these before it is measured, and one that is longer fails (or, for a label that clips,
// is cut) without any layout, the way its measurement would end.
//
// Derivation, from the Cairo face: its narrowest letter or digit is 0.19 em wide at every weight, and a
// character takes at most 4 bytes, so N bytes hold at least N / 4 characters; letters with one mark each
// still come to N / 4 letters. A line of one box is at most a landscape page wide (841.89 pt):
//  - one line (labels, card texts) at the smallest size any of them reaches (3.822 pt): at most
//    841.89 / (0.19 × 3.822) ≈ 1,160 letters; 8,192 bytes are at least 2,048 characters;
//  - a wrapped block (table cells, card notes) at the table body size (7.25 pt, 1.38 line pitch): at most
//    595.28 / 10 ≈ 60 lines of 841.89 / (0.19 × 7.25) ≈ 612 letters, about 36,700 letters; 131,072 bytes
//    are at least 32,768 characters and, as Arabic letters (2 bytes), 65,536.
// Texts past these bounds hold no readable line on any page; only runs of zero-width characters could be
// that long and still be set, and those carry nothing to read.
inline constexpr std::size_t kMaxLineTextBytes = 8192;
inline constexpr std::size_t kMaxBlockTextBytes = 131072;

}  // namespace quorvel::report::NativeReportPDF
