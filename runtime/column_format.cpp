// Reading a list control's column format.
#include "runtime/column_format.h"

namespace runtime {
namespace {

// Upper limit that also keeps readWidth from overflowing.
constexpr int kMaxColumnWidth = 9999;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the format in one pass from left to right, with position_ at the next unread character. A
// reading step that fails records its message in error_ and returns nothing, which ends the whole
// read. The object holds only a view of the format, so the text must outlive it.
class ColumnFormatReader {
 public:
  explicit ColumnFormatReader(std::string_view format) : format_(format) {}

  ColumnFormat read() {
    ColumnFormat result;
    if (format_.empty()) return failed("The list format is empty");
    // Columns follow each other without a separator: the "@" that closes one picture is followed
    // directly by the next width.
    while (position_ < format_.size()) {
      std::optional<ListColumn> column = readColumn(result.columns.size() + 1);
      if (!column) return failed(error_);
      result.columns.push_back(std::move(*column));
    }
    return result;
  }

 private:
  // "62L|M~Last Name~@S15@" gives width 62, left alignment, both flags, the heading "Last Name"
  // and the picture spec "S15".
  std::optional<ListColumn> readColumn(std::size_t number) {
    column_ = number;
    std::optional<int> width = readWidth();
    if (!width) return std::nullopt;
    std::optional<char> alignment = readAlignment();
    if (!alignment) return std::nullopt;
    bool separatorLine = false;
    bool resizable = false;
    // The flags may come in either order or be repeated; the first other character ends them.
    for (; position_ < format_.size(); ++position_) {
      char c = format_[position_];
      if (c == '|') {
        separatorLine = true;
      } else if (c == 'M') {
        resizable = true;
      } else {
        break;
      }
    }
    std::string heading;
    if (peek('~')) {
      std::optional<std::string_view> text = readDelimited('~', "heading");
      if (!text) return std::nullopt;
      heading = std::string(*text);
    }
    if (!peek('@')) return fail("a picture between \"@\" expected");
    std::size_t pictureStart = position_ + 1;
    std::optional<std::string_view> spec = readDelimited('@', "picture");
    if (!spec) return std::nullopt;
    std::optional<DisplayPicture> picture = DisplayPicture::fromSpec(*spec);
    if (!picture) {
      // readDelimited has already moved past the closing "@", so the position goes back to make
      // the message point at the picture.
      position_ = pictureStart;
      return fail("unknown picture \"@" + std::string(*spec) + "@\"");
    }
    return ListColumn{*width, *alignment, separatorLine, resizable, std::move(heading), std::move(*picture)};
  }

  std::optional<int> readWidth() {
    int width = 0;
    std::size_t start = position_;
    // Stops once the limit is passed, so width never exceeds 99999: "123456" stops at 12345 and is
    // refused.
    while (position_ < format_.size() && isDigit(format_[position_]) && width <= kMaxColumnWidth) {
      width = width * 10 + (format_[position_] - '0');
      ++position_;
    }
    if (position_ == start) return fail("a width expected");
    if (width > kMaxColumnWidth || width == 0) {
      position_ = start;
      return fail("width out of range (1 to " + std::to_string(kMaxColumnWidth) + ")");
    }
    return width;
  }

  std::optional<char> readAlignment() {
    if (position_ < format_.size()) {
      char c = format_[position_];
      if (c == 'L' || c == 'R' || c == 'C') {
        ++position_;
        return c;
      }
    }
    return fail("an alignment letter (L, R or C) expected");
  }

  // The text up to the closing delimiter; the position moves past it.
  std::optional<std::string_view> readDelimited(char delimiter, const char* what) {
    std::size_t start = position_ + 1;
    std::size_t end = format_.find(delimiter, start);
    // The position still stands on the opening delimiter, so that is where the error points.
    if (end == std::string_view::npos) return fail(std::string("the ") + what + " has no closing \"" + delimiter + "\"");
    position_ = end + 1;
    return format_.substr(start, end - start);
  }

  bool peek(char c) const { return position_ < format_.size() && format_[position_] == c; }

  // The nullopt_t result converts to whichever optional the calling step returns.
  std::nullopt_t fail(const std::string& what) {
    error_ = "Invalid list format: column " + std::to_string(column_) + ", position " +
             std::to_string(position_ + 1) + ": " + what;
    return std::nullopt;
  }

  // Starts from a fresh result, so columns read before the error are not handed out.
  ColumnFormat failed(std::string error) {
    ColumnFormat result;
    result.error = std::move(error);
    return result;
  }

  std::string_view format_;
  std::size_t position_ = 0;
  std::size_t column_ = 0;
  std::string error_;
};

}  // namespace

ColumnFormat parseColumnFormat(std::string_view format) { return ColumnFormatReader(format).read(); }

}  // namespace runtime
