#include "platform/FontFace.h"

#include <cairo-ft.h>
#include <hb-ft.h>
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/TextFaceImpl.h"

namespace quorvel::platform {

FreeTypeLibrary::FreeTypeLibrary() {
  if (FT_Init_FreeType(&library_) != 0) throw FontError("FreeType could not be initialised");
}

FreeTypeLibrary::~FreeTypeLibrary() { FT_Done_FreeType(library_); }

std::optional<GlyphBox> TextFace::Impl::glyphBox(uint32_t glyph) const {
  if (const auto found = glyphBoxes_.find(glyph); found != glyphBoxes_.end()) return found->second;
  std::optional<GlyphBox> box;
  FT_Face face = measureFace.get();
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0) {
    FT_BBox cbox;
    FT_Outline_Get_CBox(&face->glyph->outline, &cbox);
    box = GlyphBox{static_cast<double>(cbox.xMin), static_cast<double>(cbox.yMin), static_cast<double>(cbox.xMax),
                   static_cast<double>(cbox.yMax)};
  }
  glyphBoxes_.emplace(glyph, box);
  return box;
}

// The shaped lines a face keeps. A report's texts repeat (headers, names, statuses) and a cell is laid
// out a few times in a row (measured, wrapped, drawn); beyond this size the kept lines are dropped all at
// once, so memory stays flat however many pages a render draws.
constexpr std::size_t kShapedLinesBudget = std::size_t{4} << 20;  // bytes, roughly

const ShapedLine* TextFace::Impl::shapedLine(const std::string& key) const {
  const auto found = shapedLines_.find(key);
  return found == shapedLines_.end() ? nullptr : &found->second;
}

const ShapedLine& TextFace::Impl::keepShapedLine(std::string key, ShapedLine line) const {
  std::size_t bytes = key.size() + 64;
  for (const ShapedRun& run : line) bytes += sizeof(ShapedRun) + run.glyphs.size() * sizeof(ShapedGlyph);
  if (shapedBytes_ + bytes > kShapedLinesBudget) {
    shapedLines_.clear();
    shapedBytes_ = 0;
  }
  shapedBytes_ += bytes;
  return shapedLines_.insert_or_assign(std::move(key), std::move(line)).first->second;
}

TextFace::TextFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextFace::~TextFace() = default;
const std::string& TextFace::familyName() const { return impl_->family; }
std::optional<double> TextFace::weight() const { return impl_->weight; }
const std::string& TextFace::styleName() const { return impl_->style; }

namespace {

constexpr FT_ULong kWeightAxisTag = FT_MAKE_TAG('w', 'g', 'h', 't');

struct MasterAxes {
  FT_MM_Var* master = nullptr;
  FT_Library library;
  explicit MasterAxes(FT_Library owner, FT_Face face) : library(owner) {
    if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &master) != 0) master = nullptr;
  }
  ~MasterAxes() {
    if (master != nullptr) FT_Done_MM_Var(library, master);
  }
  MasterAxes(const MasterAxes&) = delete;
  MasterAxes& operator=(const MasterAxes&) = delete;
  std::optional<FT_UInt> weightAxis() const {
    if (master == nullptr) return std::nullopt;
    for (FT_UInt i = 0; i < master->num_axis; ++i) {
      if (master->axis[i].tag == kWeightAxisTag) return i;
    }
    return std::nullopt;
  }
};

FreeTypeFacePtr openFace(const FreeTypeLibrary& library, const std::string& bytes, FT_Long index) {
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), index, &face) != 0) {
    throw FontError("FreeType cannot open the font (face index " + std::to_string(index) + ")");
  }
  return FreeTypeFacePtr(face);
}

// Sets the 'wght' axis of a face, leaving the other axes at their current values; returns the weight in
// force afterwards (nothing when the face has no such axis).
std::optional<double> applyWeight(const FreeTypeLibrary& library, FT_Face face, std::optional<double> weight) {
  MasterAxes axes(library.get(), face);
  const auto axis = axes.weightAxis();
  if (!axis) return std::nullopt;
  std::vector<FT_Fixed> coords(axes.master->num_axis);
  if (FT_Get_Var_Design_Coordinates(face, axes.master->num_axis, coords.data()) != 0) {
    for (FT_UInt i = 0; i < axes.master->num_axis; ++i) coords[i] = axes.master->axis[i].def;
  }
  if (weight) {
    const double clamped =
        std::clamp(*weight, axes.master->axis[*axis].minimum / 65536.0, axes.master->axis[*axis].maximum / 65536.0);
    coords[*axis] = static_cast<FT_Fixed>(std::lround(clamped * 65536.0));
    if (FT_Set_Var_Design_Coordinates(face, axes.master->num_axis, coords.data()) != 0) {
      throw FontError("FreeType cannot set the weight axis");
    }
  }
  return coords[*axis] / 65536.0;
}

// Keeps cairo's FreeType face (and the library and bytes under it) alive as long as cairo keeps the font
// face, which may be longer than our own reference (cairo caches font faces). Members are destroyed in
// reverse order: the face goes first, while its library and bytes still exist (a library that is done
// frees its faces, so the face must not outlive it).
struct CairoFaceHold {
  std::shared_ptr<FreeTypeLibrary> library;
  std::shared_ptr<const std::string> bytes;
  FreeTypeFacePtr face;
};
const cairo_user_data_key_t kCairoFaceHoldKey{};

CairoFontFacePtr makeCairoFace(const std::shared_ptr<FreeTypeLibrary>& library,
                               const std::shared_ptr<const std::string>& bytes, FT_Long index,
                               std::optional<double> weight) {
  auto hold = std::make_unique<CairoFaceHold>(CairoFaceHold{library, bytes, openFace(*library, *bytes, index)});
  applyWeight(*library, hold->face.get(), weight);
  CairoFontFacePtr face(cairo_ft_font_face_create_for_ft_face(hold->face.get(), FT_LOAD_NO_HINTING));
  if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) throw FontError("cairo cannot use the font");
  const auto release = [](void* data) { delete static_cast<CairoFaceHold*>(data); };
  if (cairo_font_face_set_user_data(face.get(), &kCairoFaceHoldKey, hold.get(), release) != CAIRO_STATUS_SUCCESS) {
    throw FontError("cairo cannot keep the font face");
  }
  hold.release();  // cairo owns it now
  return face;
}

std::shared_ptr<const TextFace> makeFace(const std::shared_ptr<FreeTypeLibrary>& library,
                                         const std::shared_ptr<const std::string>& bytes, FT_Long index,
                                         std::optional<double> weight) {
  auto impl = std::make_unique<TextFace::Impl>();
  impl->library = library;
  impl->bytes = bytes;
  impl->measureFace = openFace(*library, *bytes, index);
  FT_Face face = impl->measureFace.get();
  impl->weight = applyWeight(*library, face, weight);
  impl->unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(impl->unitsPerEm)) != 0) {
    throw FontError("FreeType cannot size the font");
  }
  impl->ascender = face->ascender;
  impl->descender = -face->descender;
  impl->family = face->family_name != nullptr ? face->family_name : "";
  impl->style = face->style_name != nullptr ? face->style_name : "";

  impl->shaper.reset(hb_ft_font_create_referenced(face));
  hb_ft_font_set_load_flags(impl->shaper.get(), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  hb_ft_font_changed(impl->shaper.get());

  // The no-break space: a glyph without outline that real text seldom uses, so its own text mapping in
  // the PDF is rarely contested.
  if (const FT_UInt carrier = FT_Get_Char_Index(face, 0x00A0); carrier != 0 && !impl->glyphBox(carrier)) {
    impl->textCarrierGlyph = carrier;
    impl->textCarrierWidth =
        static_cast<double>(hb_font_get_glyph_h_advance(impl->shaper.get(), carrier)) / (impl->unitsPerEm * 64.0);
  }

  impl->cairoFace = makeCairoFace(library, bytes, index, weight);
  return std::make_shared<const TextFace>(std::move(impl));
}

}  // namespace

struct EmbeddedFont::State {
  std::shared_ptr<FreeTypeLibrary> library;
  std::shared_ptr<const std::string> bytes;
  std::string family;
  std::map<long, std::shared_ptr<const TextFace>> weighted;  // key: weight × 1000
  std::shared_ptr<const TextFace> defaultFace;
  std::map<std::string, std::shared_ptr<const TextFace>, std::less<>> named;
};

EmbeddedFont::EmbeddedFont(std::unique_ptr<State> state) : state_(std::move(state)) {}
EmbeddedFont::~EmbeddedFont() = default;

std::shared_ptr<EmbeddedFont> EmbeddedFont::fromBytes(std::string bytes) {
  return fromBytes(std::make_shared<const std::string>(std::move(bytes)));
}

std::shared_ptr<EmbeddedFont> EmbeddedFont::fromBytes(std::shared_ptr<const std::string> bytes) {
  if (!bytes) throw FontError("no font bytes");
  auto state = std::make_unique<State>();
  state->library = std::make_shared<FreeTypeLibrary>();
  state->bytes = std::move(bytes);
  const FreeTypeFacePtr probe = openFace(*state->library, *state->bytes, 0);
  state->family = probe->family_name != nullptr ? probe->family_name : "";
  return std::shared_ptr<EmbeddedFont>(new EmbeddedFont(std::move(state)));
}

const std::string& EmbeddedFont::familyName() const { return state_->family; }

std::shared_ptr<const TextFace> EmbeddedFont::weightedFace(double weight) {
  const long key = std::lround(weight * 1000);
  auto& face = state_->weighted[key];
  if (!face) face = makeFace(state_->library, state_->bytes, 0, weight);
  return face;
}

std::shared_ptr<const TextFace> EmbeddedFont::defaultFace() {
  if (!state_->defaultFace) state_->defaultFace = makeFace(state_->library, state_->bytes, 0, std::nullopt);
  return state_->defaultFace;
}

std::shared_ptr<const TextFace> EmbeddedFont::namedInstance(std::string_view styleName) {
  if (const auto found = state_->named.find(styleName); found != state_->named.end()) return found->second;
  std::shared_ptr<const TextFace> result;
  const FreeTypeFacePtr probe = openFace(*state_->library, *state_->bytes, 0);
  const FT_Long instances = probe->style_flags >> 16;
  for (FT_Long i = 1; i <= instances && !result; ++i) {
    const FreeTypeFacePtr candidate = openFace(*state_->library, *state_->bytes, i << 16);
    if (candidate->style_name != nullptr && styleName == candidate->style_name) {
      result = makeFace(state_->library, state_->bytes, i << 16, std::nullopt);
    }
  }
  state_->named.emplace(std::string(styleName), result);
  return result;
}

}  // namespace quorvel::platform

// LeakSanitizer's suppressions for every program that draws text (sanitizer builds only read this; it
// lives here so that the linker always takes it along with the faces). cairo 1.16 keeps the FT_MM_Var
// that FreeType allocates for each variable-font face handed to cairo_ft_font_face_create_for_ft_face
// and never frees it. FreeType is built without frame pointers, so the recorded stack ends inside
// libfreetype and the suppression has to name the library; every FreeType object of ours is held by an
// owning handle (FreeTypeFacePtr, FreeTypeLibrary, CairoFaceHold).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfreetype.so\n"; }
// The command-line modes promise nothing on standard error but their own lines; LeakSanitizer would
// otherwise list the suppressions it used there at exit.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
