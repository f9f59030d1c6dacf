#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace quorvel::report {

// The one error of the PDF renderer and of the checks made on a produced PDF. Each value gives an Arabic
// description for the user (also its what()) and a short export code that classifies the failure for the
// export pipeline: "layout", "resources" or "output". Values are immutable.
class NativePDFError : public std::exception {
 public:
  // The cases, in their declaration order.
  enum class Case {
    cardTextOverflow,
    layoutOverflow,
    missingCairo,
    missingLogo,
    invalidDocument,
    invalidOutput,
    cannotOpenPDF,
    missingCardText,
    missingSelectableText,
    unreadableTableText,
  };

  // A card or ranking text that does not fit its box at its minimum size; field names the card field.
  static NativePDFError cardTextOverflow(std::string field);
  // A page that could not be drawn: the report kind, the page counted from 1, its main-table rows plus the
  // rows of all its sections, and its summary cards.
  static NativePDFError layoutOverflow(std::string kind, int64_t page, int64_t rowCount, int64_t badgeCount);
  static NativePDFError missingCairo() { return NativePDFError(Case::missingCairo); }
  static NativePDFError missingLogo() { return NativePDFError(Case::missingLogo); }
  static NativePDFError invalidDocument() { return NativePDFError(Case::invalidDocument); }
  static NativePDFError invalidOutput() { return NativePDFError(Case::invalidOutput); }
  static NativePDFError cannotOpenPDF() { return NativePDFError(Case::cannotOpenPDF); }
  static NativePDFError missingCardText() { return NativePDFError(Case::missingCardText); }
  static NativePDFError missingSelectableText() { return NativePDFError(Case::missingSelectableText); }
  static NativePDFError unreadableTableText() { return NativePDFError(Case::unreadableTableText); }

  Case kind() const { return case_; }
  // The values carried by cardTextOverflow (field) and layoutOverflow (kind, page, rows, cards).
  const std::string& field() const { return text_; }
  const std::string& reportKind() const { return text_; }
  int64_t page() const { return page_; }
  int64_t rowCount() const { return rowCount_; }
  int64_t badgeCount() const { return badgeCount_; }

  // The Arabic description; never empty.
  const std::string& errorDescription() const { return description_; }
  // "layout", "resources" or "output".
  const char* exportCode() const;
  const char* what() const noexcept override { return description_.c_str(); }

  bool operator==(const NativePDFError& other) const {
    return case_ == other.case_ && text_ == other.text_ && page_ == other.page_ && rowCount_ == other.rowCount_ &&
           badgeCount_ == other.badgeCount_;
  }

 private:
  explicit NativePDFError(Case kind);
  Case case_;
  std::string text_;
  int64_t page_ = 0;
  int64_t rowCount_ = 0;
  int64_t badgeCount_ = 0;
  std::string description_;
};

}  // namespace quorvel::report
